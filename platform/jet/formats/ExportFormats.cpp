/*
 * Provides the helpers that the export writers share. ReadTable pulls a recordset's columns and
 * values into a Table in memory. CheckFileName, CheckFolder, TargetPath and RefuseExisting check
 * and build target paths, and WriteTargetFiles puts every target in place through QSaveFile
 * temporaries. A TextEncoder must be built from the same Table before its Encode or Cut, or
 * ShortFieldNames, are used, because it picks the code page by trying every name and text value.
 * ValueText and NumberText format values for the text formats, and RegisterStandardFormats maps
 * each format name to its writer factory.
 */
#include "platform/jet/formats/ExportFormats.h"

#include "platform/jet/Constants.h"
#include "platform/jet/EngineError.h"
#include "platform/jet/Field.h"
#include "platform/jet/Recordset.h"
#include "platform/system/FloatText.h"
#include "platform/system/TextEncoding.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace jet::exporting {
namespace {

// The source name attached to every EngineError raised in this file.
const char* const ExportSource = "DAO.Database";

[[noreturn]] void InvalidName(const std::string& name)
{
    throw EngineError(errWrongName,
                      "'" + name + "' is not a valid name. Make sure that it does not include invalid characters or "
                      "punctuation and that it is not too long.",
                      ExportSource);
}

// Bytes below 0x20 and DEL are control characters, and "]" or a double quote would close a
// bracketed or quoted name. Bytes of 0x80 and above, such as UTF-8 sequences, pass.
bool HoldsBreakingCharacter(std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ']' || c == '"')
            return true;
    }
    return false;
}

// Turns backslashes into "/" so std::filesystem splits the path into components on any platform.
std::string Slashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Uses errDiskFull when the device reported a resource error, and 3051 with the device's error
// text otherwise.
[[noreturn]] void CannotWrite(const std::string& path, const std::string& why, bool diskFull)
{
    if (diskFull)
        throw EngineError(errDiskFull, "Not enough space on disk. (" + path + ")", ExportSource);
    throw EngineError(3051, "The database engine could not write the file '" + path + "'. " + why, ExportSource);
}

// How many significant digits the shortest text that reads back as the
// value has: those of its scientific form ("-1.25e-07": 3), whose digits
// never end in a 0 (the fixed form of a large number shows every digit of
// its whole part).
std::size_t ShortestDigits(double value)
{
    char text[32];
    // Scientific to_chars with no precision gives the shortest text that reads back exactly, and a
    // double's longest such text fits easily in 32 bytes.
    const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    std::string_view digits(text, static_cast<std::size_t>(end - text));
    // Drops the exponent so its digits are not counted. The digit filter below skips the sign and
    // the ".", so "-1.25e-07" becomes "-1.25" and counts 3.
    digits = digits.substr(0, digits.find('e'));
    return static_cast<std::size_t>(
        std::count_if(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

} // namespace

// Collects the column descriptions first and keeps each FieldPtr so the row loop does not look
// fields up again. Rows are read from wherever the recordset currently stands until Eof.
Table ReadTable(Recordset& rows)
{
    Table table;
    Collection<Field>& fields = rows.Fields();
    const int count = fields.Count();
    std::vector<FieldPtr> columns;
    for (int i = 0; i < count; ++i) {
        FieldPtr field = fields.Item(i);
        table.Columns.push_back({field->Name(), field->Type(), field->Size()});
        columns.push_back(std::move(field));
    }
    // The engine's forward-only recordset hands over the values it read.
    if (rows.TakeRows(table.Rows))
        return table;
    // The fallback, used when TakeRows hands nothing over: copy each field's current value, then
    // advance.
    while (!rows.Eof()) {
        std::vector<Variant> values;
        values.reserve(columns.size());
        for (const FieldPtr& field : columns)
            values.push_back(field->Value());
        table.Rows.push_back(std::move(values));
        rows.MoveNext();
    }
    return table;
}

bool IsTextColumn(int type)
{
    return type == dbText || type == dbMemo || type == dbChar || type == dbGUID;
}

bool IsBinaryColumn(int type)
{
    return type == dbBinary || type == dbLongBinary || type == dbVarBinary;
}

bool IsDateColumn(int type)
{
    return type == dbDate || type == dbTime || type == dbTimeStamp;
}

bool IsIntegerColumn(int type)
{
    return type == dbByte || type == dbInteger || type == dbLong || type == dbBigInt;
}

// Refusing both separators, along with "." and "..", keeps the name to a single component inside
// its folder.
void CheckFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || HoldsBreakingCharacter(name)
        || name.find_first_of("/\\") != std::string::npos)
        InvalidName(name);
}

// An empty folder means the current directory. The error code is only there to keep is_directory
// from throwing, so any failure to find a folder reports 3044.
void CheckFolder(const std::string& folder)
{
    if (HoldsBreakingCharacter(folder))
        InvalidName(folder);
    const std::string path = Slashes(folder.empty() ? "." : folder);
    std::error_code error;
    if (!fs::is_directory(path, error))
        throw EngineError(3044, "'" + folder + "' is not a valid path. Make sure that the path name is spelled "
                                "correctly and that you are connected to the server on which the file resides.",
                          ExportSource);
}

std::string TargetPath(const std::string& folder, const std::string& name, std::string_view extension)
{
    // Appends ".txt" to "data" but leaves "data.csv" as it is; lexically_normal then folds
    // "a/./b/../c" into "a/c".
    fs::path path = fs::path(Slashes(folder.empty() ? "." : folder)) / name;
    if (!path.has_extension())
        path += std::string(extension);
    return path.lexically_normal().string();
}

void RefuseExisting(const std::string& path, const std::string& tableName)
{
    std::error_code error;
    if (fs::exists(path, error))
        throw EngineError(errTableExists, "Table '" + tableName + "' already exists.", ExportSource);
}

void WriteTargetFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    // QSaveFile writes beside its target and renames only on commit(); one
    // left uncommitted removes its temporary file.
    std::vector<std::unique_ptr<QSaveFile>> writers;
    // First phase: every file is opened and fully written and flushed before any is committed. A
    // throw here destroys the writers already made, which discards their temporaries.
    for (const auto& [path, bytes] : files) {
        auto file = std::make_unique<QSaveFile>(QString::fromStdString(path));
        if (!file->open(QIODevice::WriteOnly))
            CannotWrite(path, file->errorString().toStdString(), false);
        const auto size = static_cast<qint64>(bytes.size());
        // The last flush is where a full disk shows.
        if (file->write(bytes.data(), size) != size || !file->flush())
            CannotWrite(path, file->errorString().toStdString(), file->error() == QFileDevice::ResourceError);
        writers.push_back(std::move(file));
    }
    // Second phase: the temporaries are renamed over their targets in the order the files were
    // given.
    for (std::size_t i = 0; i < writers.size(); ++i)
        if (!writers[i]->commit())
            CannotWrite(files[i].first, writers[i]->errorString().toStdString(), false);
}

// Keeps platform::CharsetEncoder out of the header; TextEncoder holds it through Impl.
struct TextEncoder::Converter {
    explicit Converter(const char* charset) : Encoder(charset) {}
    platform::CharsetEncoder Encoder;
};

std::span<const CodePage> RecordedCodePages()
{
    // The order decides the choice: TextEncoder keeps the first page here that fits, so
    // Windows-1252 wins whenever it can.
    static const CodePage pages[] = {{1252, "CP1252", "Windows-1252"}, {936, "GBK", "GBK"}, {950, "BIG5", "Big5"}};
    return pages;
}

TextEncoder::TextEncoder(const Table& table, const std::string& formatName, std::span<const CodePage> pages)
{
    // The first text a code page cannot hold: a column's name, or the value
    // of a column in a record (from 0).
    struct Miss {
        std::size_t Record = 0;
        std::size_t Column = 0;
        bool NameOfColumn = false;
    };
    std::optional<Miss> latest;
    // For each page a fresh converter tries every column name, then every string value of a text
    // column. Values that are not strings, such as Null, are not checked.
    for (const CodePage& page : pages) {
        auto converter = std::make_unique<Converter>(page.Charset);
        std::optional<Miss> miss;
        for (std::size_t c = 0; !miss && c < table.Columns.size(); ++c)
            if (!converter->Encoder.Encode(table.Columns[c].Name))
                miss = Miss{0, c, true};
        for (std::size_t r = 0; !miss && r < table.Rows.size(); ++r)
            for (std::size_t c = 0; c < table.Columns.size(); ++c) {
                const Variant& value = table.Rows[r][c];
                if (IsTextColumn(table.Columns[c].Type) && value.VarType() == varString
                    && !converter->Encoder.Encode(value.AsString())) {
                    miss = Miss{r, c, false};
                    // Leaves the column loop; the row loop's !miss condition then ends the scan.
                    break;
                }
            }
        if (!miss) {
            Chosen = page;
            Impl = std::move(converter);
            return;
        }
        // Name the text that stops the code page that goes furthest.
        if (!latest || (!miss->NameOfColumn && (latest->NameOfColumn || miss->Record > latest->Record)))
            latest = miss;
    }
    std::string names;
    for (const CodePage& page : pages)
        names += (names.empty() ? "" : ", ") + std::string(page.Name);
    const std::string column = table.Columns[latest->Column].Name;
    throw EngineError(errTypeConversion,
                      "Data type conversion error. "
                          + (latest->NameOfColumn ? "The field name '" + column + "'"
                                                  : "The text of field '" + column + "' in record "
                                                        + std::to_string(latest->Record + 1))
                          + " holds a character that no code page of the " + formatName + " format holds (" + names
                          + "); nothing was written.",
                      ExportSource);
}

TextEncoder::~TextEncoder() = default;

// Raises 3421, giving the chosen page's number, for text that the converter cannot map.
std::string TextEncoder::Encode(std::string_view utf8) const
{
    std::optional<std::string> encoded = Impl->Encoder.Encode(utf8);
    if (!encoded)
        throw EngineError(errTypeConversion, "Data type conversion error. '" + std::string(utf8)
                                                 + "' has no place in code page " + std::to_string(Chosen.Number) + ".",
                          ExportSource);
    return *encoded;
}

std::string TextEncoder::Cut(const std::string& bytes, std::size_t limit) const
{
    std::size_t end = 0;
    while (end < bytes.size()) {
        // In GBK and Big5 a lead byte of 0x81 or above begins a two-byte character. With limit 3,
        // the bytes 41 B0 A1 42 keep 41 B0 A1, because adding 42 would make 4 bytes.
        const std::size_t step = Chosen.DoubleByte() && static_cast<unsigned char>(bytes[end]) >= 0x81 ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    // The min clamps the case where a lone lead byte at the end pushed end one past the size.
    return bytes.substr(0, std::min(end, bytes.size()));
}

std::vector<std::string> ShortFieldNames(const Table& table, const TextEncoder& encoder, std::size_t limit,
                                         bool clean, const std::vector<std::string>& reserved)
{
    std::vector<std::string> taken = reserved;
    // Compares byte for byte after toupper, so "Name" and "NAME" collide; the lengths must match
    // first.
    const auto isTaken = [&](const std::string& name) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& other) {
            return other.size() == name.size()
                && std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                       return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                   });
        });
    };
    std::vector<std::string> names;
    for (const Column& column : table.Columns) {
        std::string base = encoder.Cut(encoder.Encode(column.Name), limit);
        // Skips the trail byte of a double-byte character, since a trail byte in the ASCII range
        // is part of that character and must not become "_".
        for (std::size_t i = 0; clean && i < base.size(); ++i) {
            const auto byte = static_cast<unsigned char>(base[i]);
            if (byte >= 0x81 && encoder.Page().DoubleByte())
                ++i;  // the second byte of a double-byte character
            else if (byte < 0x80 && !std::isalnum(byte) && byte != '_')
                base[i] = '_';
        }
        if (base.empty())
            base = "FIELD";
        std::string name = base;
        // Numbers count from 1 for each name, and the base is cut to leave room for the suffix.
        // With limit 10 and "CUSTOMERID" taken, the tries are "CUSTOMERI1", then "CUSTOMERI2", up
        // to "CUSTOMER10".
        for (int number = 1; isTaken(name); ++number) {
            const std::string suffix = std::to_string(number);
            name = encoder.Cut(base, limit - suffix.size()) + suffix;
        }
        // Adding the name to taken keeps later columns from reusing it; reserved names were placed
        // there at the start.
        taken.push_back(name);
        names.push_back(name);
    }
    return names;
}

std::string HexText(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first, so the byte 0xA7 gives "a7".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string NumberText(double value, bool single)
{
    // Fifteen digits (seven for a Single) where they read back as the same
    // number, as the layer writes numbers; else the shortest text that does.
    char text[32];
    if (single) {
        // The float 1.0000001f prints as "1" under "%.7g", which reads back as 1.0f, so the code
        // falls through to the shortest float text, "1.0000001".
        std::snprintf(text, sizeof text, "%.7g", value);
        const double back = std::strtod(text, nullptr);
        // A non-finite value returns whatever "%.7g" printed for it.
        if (!std::isfinite(value) || static_cast<float>(back) == static_cast<float>(value))
            return text;
        // to_chars on a float gives the shortest text that reads back as that float, up to 9
        // significant digits.
        return std::string(text, std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr);
    }
    if (!std::isfinite(value) || platform::FloatTextReadsBack(value))
        return platform::FloatToStr(value);
    // The shortest digits that read back are at most fifteen just when the
    // fifteen-digit text reads back: the fifteen-digit decimal nearest the
    // double is at least as near as those digits, so it reads back too.
    // Counting them spares printing, reading back and printing again.
    if (ShortestDigits(value) <= 15)
        return platform::FloatToStr(value);
    // The shortest text that reads back exactly, up to 17 digits; 0.1 + 0.2 gives
    // "0.30000000000000004".
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string ValueText(const Variant& value)
{
    // Null and Empty are checked first so they give "" before any conversion is tried.
    if (value.IsClear())
        return {};
    // Array variants, which hold binary values, are written as hexadecimal digits.
    if (value.IsArray())
        return HexText(value.AsBytes());
    if (value.VarType() == varDouble || value.VarType() == varSingle)
        return NumberText(value.AsDouble(), value.VarType() == varSingle);
    // Every other type takes the Variant's own string form.
    return value.AsString();
}

void RegisterStandardFormats()
{
    RegisterInstallableFormat("Text", MakeTextFormat());
    RegisterInstallableFormat("HTML Export", MakeHtmlFormat());
    RegisterInstallableFormat("Excel 3.0", MakeExcelFormat(3));
    RegisterInstallableFormat("Excel 4.0", MakeExcelFormat(4));
    RegisterInstallableFormat("Excel 5.0", MakeExcelFormat(5));
    // Excel 7.0 is written as BIFF5, the same as Excel 5.0.
    RegisterInstallableFormat("Excel 7.0", MakeExcelFormat(5));
    RegisterInstallableFormat("Excel 8.0", MakeExcelFormat(8));
    RegisterInstallableFormat("Paradox 3.X", MakeParadoxFormat(3));
    RegisterInstallableFormat("Paradox 4.X", MakeParadoxFormat(4));
    RegisterInstallableFormat("Paradox 5.X", MakeParadoxFormat(5));
    RegisterInstallableFormat("Paradox 7.X", MakeParadoxFormat(7));
    RegisterInstallableFormat("dBase III", MakeDbfFormat(3));
    RegisterInstallableFormat("dBase IV", MakeDbfFormat(4));
    RegisterInstallableFormat("dBase 5.0", MakeDbfFormat(5));
    // The FoxPro versions are passed as 20 to 30 so MakeDbfFormat can tell them from the dBase
    // versions 3 to 5.
    RegisterInstallableFormat("FoxPro 2.0", MakeDbfFormat(20));
    RegisterInstallableFormat("FoxPro 2.5", MakeDbfFormat(25));
    RegisterInstallableFormat("FoxPro 2.6", MakeDbfFormat(26));
    RegisterInstallableFormat("FoxPro 3.0", MakeDbfFormat(30));
}

} // namespace jet::exporting
