#include "workspace/MImagePrint.h"

#include "settings/MLan.h"
#include "shapes/MTool.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

TFormImagePrint* FormImagePrint = nullptr;

namespace {

// The strip above the title block, and the margin left of the summary lines.
constexpr int kInfoTopStrip = 25;
constexpr int kAttrLeftMargin = 25;
// Name and unit in a bold 15-pixel font; the rest in 12 pixels.
constexpr int kTitlePixels = 15;
constexpr int kTextPixels = 12;
constexpr int kAttrTextPixels = 11;
constexpr int kTabColumns = 8;

// A scaled side in pixels, cut to the largest side before it becomes an int.
int ScaledSide(int side, double factor)
{
    const double scaled = side * factor;
    if (!(scaled <= TFormImagePrint::MaxPictureSide))
        return TFormImagePrint::MaxPictureSide;
    return MTool::TruncToInt(scaled);
}

QFont PixelFont(int pixels, bool bold)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The summary's cells are padded by columns: a fixed-pitch font shows them
// as columns.
QFont AttrFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kAttrTextPixels);
    return font;
}

qreal TabDistance(const QFontMetricsF& metrics)
{
    return metrics.horizontalAdvance(QLatin1Char(' ')) * kTabColumns;
}

// The cells of a summary line: the texts between its tabs, without the
// nothing after its last tab.
QStringList CellsOf(const QString& line)
{
    QStringList cells = line.split(QLatin1Char('\t'));
    if (!cells.isEmpty() && cells.back().isEmpty())
        cells.removeLast();
    return cells;
}

// How wide a cell's text prints, without the padding after it, which need
// not fit on the page.
qreal InkWidth(const QFontMetricsF& metrics, QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return metrics.horizontalAdvance(text);
}

// Lays out a group of summary lines (a header and its rows) as a table no
// wider than `width`: each column starts at the tab stop after the widest
// cell of the column before it, in every line alike. Columns that do not fit
// go on in the next printed line of each line, one tab stop in, broken
// before the same column everywhere, so each value stays under its heading.
// A column wider than the width alone keeps a printed line of its own.
template <typename TPrintedLine>
void LayOutGroup(const std::vector<QStringList>& lines, const QFontMetricsF& metrics, qreal width,
                 std::vector<TPrintedLine>& printed)
{
    const qreal tab = TabDistance(metrics);
    // Text after a tab starts at the next tab stop beyond where it stands.
    const auto nextTabStop = [tab](qreal x) { return (std::floor(x / tab) + 1) * tab; };
    std::size_t columns = 0;
    for (const QStringList& line : lines)
        columns = std::max(columns, std::size_t(line.size()));
    // Where each column starts when nothing is broken, and how much of it
    // must fit on the page.
    std::vector<qreal> start(columns + 1, 0);
    std::vector<qreal> ink(columns, 0);
    for (std::size_t column = 0; column < columns; ++column) {
        qreal widest = 0;
        for (const QStringList& line : lines)
            if (column < std::size_t(line.size())) {
                widest = std::max(widest, metrics.horizontalAdvance(line[qsizetype(column)]));
                ink[column] = std::max(ink[column], InkWidth(metrics, line[qsizetype(column)]));
            }
        start[column + 1] = nextTabStop(start[column] + widest);
    }
    // The first column of each printed part.
    std::vector<std::size_t> parts{0};
    for (std::size_t column = 1; column < columns; ++column) {
        const qreal indent = parts.size() == 1 ? 0 : tab;
        if (start[column] - start[parts.back()] + indent + ink[column] > width)
            parts.push_back(column);
    }
    parts.push_back(columns);
    for (const QStringList& line : lines)
        for (std::size_t part = 0; part + 1 < parts.size(); ++part) {
            const std::size_t first = parts[part];
            const std::size_t end = std::min(parts[part + 1], std::size_t(line.size()));
            if (first >= end)
                break; // a shorter line has nothing more
            TPrintedLine out;
            out.Continued = part > 0;
            const qreal indent = part == 0 ? 0 : tab;
            for (std::size_t column = first; column < end; ++column)
                out.Cells.emplace_back(start[column] - start[first] + indent, line[qsizetype(column)]);
            printed.push_back(std::move(out));
        }
}

} // namespace

TFormImagePrint::TFormImagePrint()
    : Lan(MLan::GetInstance())
{
}

void TFormImagePrint::ApplyLanguage()
{
    LabelDesign = Lan->Texts[291];
    LabelCheck = Lan->Texts[292];
    LabelAuth = Lan->Texts[293];
    LNum = Lan->Texts[283];
    LProp = Lan->Texts[284];
}

void TFormImagePrint::ShowInfo(const TInfo& info)
{
    InfoShown = true;
    Info = info;
}

void TFormImagePrint::HideInfo()
{
    InfoShown = false;
}

void TFormImagePrint::ShowAttributes(std::vector<std::string> lines)
{
    AttrShown = true;
    AttrLines = std::move(lines);
}

void TFormImagePrint::HideAttributes()
{
    AttrShown = false;
    AttrLines.clear();
    PrintedAttrLines.clear();
}

TSize TFormImagePrint::MagnifiedSize(int width, int height, double target, double real)
{
    if (!(target > 0) || !(real > 0))
        return {width, height};
    const double factor = std::min(target / real, MaxScaleFactor);
    return {ScaledSide(width, factor), ScaledSide(height, factor)};
}

void TFormImagePrint::LayOut(int width, int height)
{
    ClientWidth = std::max(width, MinAreaWidth);
    AreaHeight = std::max(height, MinAreaHeight);
    const int left = MTool::CenterOffset(ClientWidth, width);
    const int top = MTool::CenterOffset(AreaHeight, height);
    Picture = {left, top, left + width, top + height};
    WrapAttributes();
}

void TFormImagePrint::WrapAttributes()
{
    PrintedAttrLines.clear();
    if (!AttrShown)
        return;
    const QFontMetricsF metrics(AttrFont());
    // As much room right of the lines as left of them.
    const qreal width = ClientWidth - 2 * kAttrLeftMargin;
    // Groups are parted by empty lines.
    std::vector<QStringList> group;
    const auto layOutGroup = [&] {
        if (!group.empty())
            LayOutGroup(group, metrics, width, PrintedAttrLines);
        group.clear();
    };
    for (const std::string& line : AttrLines) {
        QString text = Q(line);
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (text.isEmpty()) {
            layOutGroup();
            PrintedAttrLines.emplace_back();
        } else {
            group.push_back(CellsOf(text));
        }
    }
    layOutGroup();
}

std::vector<std::string> TFormImagePrint::AttrLinesAsPrinted() const
{
    std::vector<std::string> lines;
    for (const TPrintedLine& line : PrintedAttrLines) {
        QString text = line.Continued ? QStringLiteral("\t") : QString();
        for (const auto& [left, cell] : line.Cells)
            text += cell + QLatin1Char('\t');
        lines.push_back(text.toStdString());
    }
    return lines;
}

std::vector<std::vector<TFormImagePrint::TAttrCell>> TFormImagePrint::AttrCellsAsPrinted() const
{
    std::vector<std::vector<TAttrCell>> lines;
    for (const TPrintedLine& line : PrintedAttrLines) {
        std::vector<TAttrCell>& cells = lines.emplace_back();
        for (const auto& [left, cell] : line.Cells)
            cells.push_back({int(std::lround(left)), cell.toStdString()});
    }
    return lines;
}

QImage TFormImagePrint::GetFormImage(const QImage& picture) const
{
    QImage page(ClientWidth, ClientHeight(), QImage::Format_RGB32);
    if (page.isNull())
        return page;
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // Scaled by nearest neighbour, as the picture is stretched everywhere.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect target(Picture.left, Picture.top, Picture.right - Picture.left, Picture.bottom - Picture.top);
        if (!picture.isNull() && !target.isEmpty())
            painter.drawImage(target, picture, picture.rect());
    }
    if (InfoShown)
        DrawInfo(page, AreaHeight);
    if (AttrShown)
        DrawAttributes(page, AreaHeight + InfoBlockHeight());
    return page;
}

void TFormImagePrint::DrawInfo(QImage& page, int top) const
{
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 1));

    // The title block: three rows of caption and value, the number and the
    // scale at the right, framed and ruled.
    const int blockTop = top + kInfoTopStrip;
    const int blockHeight = InfoHeight - kInfoTopStrip - 1;
    const int right = ClientWidth - 1;
    const int left = right - TitleBlockWidth + 1;
    const int rowHeight = blockHeight / 3;
    const int captionWidth = 90;
    const int valueWidth = 170;
    const int column2 = left + captionWidth;
    const int column3 = column2 + valueWidth;
    const int column4 = column3 + 60;

    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(QRect(left, blockTop, TitleBlockWidth - 1, blockHeight));
    painter.setPen(QPen(Qt::black, 1));
    for (int row = 1; row < 3; ++row)
        painter.drawLine(left, blockTop + row * rowHeight, right, blockTop + row * rowHeight);
    painter.drawLine(column2, blockTop, column2, blockTop + blockHeight);
    painter.drawLine(column3, blockTop, column3, blockTop + 2 * rowHeight);
    painter.drawLine(column4, blockTop, column4, blockTop + 2 * rowHeight);

    painter.setFont(PixelFont(kTextPixels, false));
    const auto cell = [&](int x0, int x1, int row, const std::string& text) {
        painter.drawText(QRect(x0 + 4, blockTop + row * rowHeight, x1 - x0 - 8, rowHeight),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, Q(text));
    };
    cell(left, column2, 0, LabelDesign);
    cell(left, column2, 1, LabelCheck);
    cell(left, column2, 2, LabelAuth);
    cell(column2, column3, 0, Info.Author);
    cell(column2, right, 2, Info.Date);
    cell(column3, column4, 0, LNum);
    cell(column3, column4, 1, LProp);
    cell(column4, right, 0, Info.Number);
    cell(column4, right, 1, Info.Scale);

    // Name and unit, left of the title block.
    painter.setFont(PixelFont(kTitlePixels, true));
    const QRect titleArea(kAttrLeftMargin, blockTop, left - 2 * kAttrLeftMargin, blockHeight);
    painter.drawText(titleArea.adjusted(0, 0, 0, -blockHeight / 2), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     Q(Info.Name));
    painter.drawText(titleArea.adjusted(0, blockHeight / 2, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     Q(Info.Unit));
}

void TFormImagePrint::DrawAttributes(QImage& page, int top) const
{
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.setFont(AttrFont());
    const qreal width = ClientWidth - kAttrLeftMargin;
    for (std::size_t i = 0; i < PrintedAttrLines.size(); ++i)
        for (const auto& [left, cell] : PrintedAttrLines[i].Cells) {
            const QRectF place(kAttrLeftMargin + left, top + int(i) * AttrLineHeight, width - left, AttrLineHeight);
            painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cell);
        }
}

bool PrintPageImage(const QImage& page, QPrinter& printer)
{
    QPainter painter;
    if (page.isNull() || !painter.begin(&printer))
        return false;
    const QRect paper = painter.viewport();
    QSize size = page.size();
    size.scale(paper.size(), Qt::KeepAspectRatio);
    painter.setViewport(paper.x(), paper.y(), size.width(), size.height());
    painter.setWindow(page.rect());
    painter.drawImage(0, 0, page);
    return painter.end();
}
