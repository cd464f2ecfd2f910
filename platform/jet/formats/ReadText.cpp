// The delimited text reader (see FormatTables.h).
#include "platform/jet/formats/FormatTables.h"

#include "platform/jet/Collection.h"
#include "platform/jet/Constants.h"
#include "platform/jet/EngineError.h"
#include "platform/system/DateTime.h"
#include "platform/system/TextEncoding.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace jet::formats {
namespace {

// Quoted tells a quoted empty value ("") from a bare empty one: CellValue and ColumnType read a
// bare empty cell as null, a quoted one as text.
struct Cell {
    std::string Text;
    bool Quoted = false;
};

// Splits the text into lines of cells. A quoted cell may hold the
// delimiter, line breaks and doubled quotes.
std::vector<std::vector<Cell>> SplitCells(std::string_view text, const std::string& file)
{
    std::vector<std::vector<Cell>> lines;
    std::vector<Cell> line;
    Cell cell;
    // Marks that a cell has begun even with no text, so "a,b," closes a line with three cells, the
    // last one empty.
    bool cellExists = false;
    std::size_t i = 0;
    const auto endCell = [&] {
        line.push_back(std::move(cell));
        cell = Cell();
        cellExists = false;
    };
    const auto endLine = [&] {
        // A line with no characters at all adds nothing, so blank lines are dropped rather than
        // read as rows.
        if (cellExists || !line.empty())
            endCell();
        if (!line.empty())
            lines.push_back(std::move(line));
        line.clear();
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted value only at the very start of a cell; inside bare text it is
        // kept as an ordinary character.
        if (c == '"' && cell.Text.empty() && !cell.Quoted) {
            cell.Quoted = cellExists = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // A doubled quote inside the quotes stands for one quote: "a""b" reads as a"b.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        cell.Text += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                cell.Text += text[i++];
            }
            if (!closed)
                Damaged(file, "a quoted value without its closing quote");
            // Anything between the closing quote and the delimiter belongs to the value.
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                cell.Text += text[i++];
            continue;
        }
        if (c == ',') {
            endCell();
            cellExists = true;  // the next cell exists, even if it stays empty
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            endLine();
            // CR LF counts as one break, and a lone CR or LF also ends a line.
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        cell.Text += c;
        cellExists = true;
        ++i;
    }
    // The text need not end with a line break; the last line is closed here.
    endLine();
    return lines;
}

// Succeeds only if from_chars consumes every character, so "12x" and " 12" fail.
bool WholeNumber(std::string_view text, std::int64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool Number(std::string_view text, double& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars can parse "inf" and "nan", so the finiteness check keeps those out of number
    // columns.
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool Boolean(std::string_view text, bool& value)
{
    if (SameName(text, "True") || SameName(text, "False")) {
        value = SameName(text, "True");
        return true;
    }
    return false;
}

// The type every bare value of a column reads as; texts when any value is
// quoted or fits no other type.
int ColumnType(const std::vector<std::vector<Cell>>& lines, std::size_t column, std::size_t& longest)
{
    bool whole = true, number = true, boolean = true, date = true, any = false, quoted = false;
    longest = 0;
    for (std::size_t r = 1; r < lines.size(); ++r) {
        if (column >= lines[r].size())
            continue;
        const Cell& cell = lines[r][column];
        // Measured before the empty and quoted checks, so a long quoted value still makes the
        // column a memo.
        longest = std::max(longest, cell.Text.size());
        if (cell.Text.empty() && !cell.Quoted)
            continue;
        any = true;
        if (cell.Quoted) {
            quoted = true;
            continue;
        }
        std::int64_t integer = 0;
        double real = 0;
        bool flag = false;
        platform::TDateTime when = 0;
        // Each flag stays true only while every bare non-empty value so far fits; whole also needs
        // 32-bit range, so 3000000000 leaves whole false but number true, giving dbDouble.
        whole = whole && WholeNumber(cell.Text, integer) && integer >= std::numeric_limits<std::int32_t>::min()
            && integer <= std::numeric_limits<std::int32_t>::max();
        number = number && Number(cell.Text, real);
        boolean = boolean && Boolean(cell.Text, flag);
        date = date && platform::TryStrToDateTime(cell.Text, when);
    }
    // Checked from narrowest to widest: values "1" and "2" fit both whole and number and become
    // dbLong; "1" and "2.5" become dbDouble; "True" fails Number and becomes dbBoolean.
    if (!any || quoted)
        return longest > 255 ? dbMemo : dbText;
    if (whole)
        return dbLong;
    if (number)
        return dbDouble;
    if (boolean)
        return dbBoolean;
    if (date)
        return dbDate;
    return longest > 255 ? dbMemo : dbText;
}

// The parse results are not checked because ColumnType already found every bare value of the
// column to fit the type; quoted cells only reach the text branch, since any quoted value makes
// the column text.
Variant CellValue(const Cell& cell, int type)
{
    if (cell.Text.empty() && !cell.Quoted)
        return Variant::Null();
    switch (type) {
    case dbLong: {
        std::int64_t value = 0;
        WholeNumber(cell.Text, value);
        return Variant(static_cast<int>(value));
    }
    case dbDouble: {
        double value = 0;
        Number(cell.Text, value);
        return Variant(value);
    }
    case dbBoolean: {
        bool value = false;
        Boolean(cell.Text, value);
        return Variant(value);
    }
    case dbDate: {
        platform::TDateTime value = 0;
        platform::TryStrToDateTime(cell.Text, value);
        return Variant::Date(value);
    }
    default: return Variant(cell.Text);
    }
}

} // namespace

TableData ParseDelimitedText(std::string_view bytes, const std::string& file)
{
    // Drops a UTF-8 byte order mark; text that is then not valid UTF-8 is read as CP1252.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::string text = platform::IsValidUtf8(bytes) ? std::string(bytes)
                                                          : platform::ConvertText(bytes, "CP1252", "UTF-8");
    const std::vector<std::vector<Cell>> lines = SplitCells(text, file);
    // An input whose lines are all blank has no header line to name the columns.
    if (lines.empty())
        Damaged(file, "no line naming the fields");
    TableData data;
    const std::vector<Cell>& header = lines.front();
    for (std::size_t c = 0; c < header.size(); ++c) {
        catalog::ColumnDef column;
        // Column ids count from 1 in header order.
        column.Id = static_cast<int>(c) + 1;
        column.Name = header[c].Text;
        // A name the text driver cannot take becomes F1, F2, ... as it named them.
        column.Name = ColumnName(column.Name, data.Definition.Columns, "F" + std::to_string(c + 1));
        std::size_t longest = 0;
        column.Type = ColumnType(lines, c, longest);
        // Text columns get 255; every other type, memo included, gets size 0.
        column.Size = column.Type == dbText ? 255 : 0;
        data.Definition.Columns.push_back(std::move(column));
    }
    for (std::size_t r = 1; r < lines.size(); ++r) {
        std::vector<Variant> row;
        // Cells beyond the header's width are dropped, and a short line is padded with nulls up to
        // it.
        for (std::size_t c = 0; c < header.size(); ++c)
            row.push_back(c < lines[r].size() ? CellValue(lines[r][c], data.Definition.Columns[c].Type)
                                              : Variant::Null());
        data.Rows.push_back(std::move(row));
    }
    return data;
}

} // namespace jet::formats
