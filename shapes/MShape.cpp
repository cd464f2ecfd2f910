/*
 * Implements the behaviour shared by every measuring shape. MBase rebuilds the result list from
 * the virtual name and result hooks. MShape runs the mouse protocol: MouseDown picks an edit state
 * from HitTest, MouseMove previews a reshape, move or label drag and redraws in a preview mode,
 * and MouseUp ends with a normal drawing. Draw picks colours by mode from options cached for all
 * shapes, then calls DrawName, DrawBody and DrawLabel. Each drawing routine draws on its target
 * and, while a magnifier canvas is set, again at zoomed coordinates, widening the extent that
 * MayMagnifyInto tests.
 */
#include "shapes/MShape.h"

#include "platform/gui/TCanvas.h"
#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MData.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Half-length limit of the perpendicular guide, whatever the option says.
constexpr int kGuideLimit = 5000;
// Where the display name sits relative to the shape's centre.
constexpr int kNameOffset = 15;
// Arrowheads: drawn from this distance on, this long and twice this wide.
constexpr double kArrowMinDistance = 10.0;
// With these two, an arrowhead is a triangle 8 px deep and 4 px wide at its base.
constexpr double kArrowLength = 8.0;
constexpr double kArrowHalfWidth = 2.0;
// Dimension lines: gap to the measured points, length of the extension
// lines, and the distance up to which the arrows point in from outside.
constexpr int kDimensionGap = 6;
constexpr int kDimensionExtension = 18;
// Measured lengths up to 48 px get arrows from outside; longer ones get arrows between the ends.
constexpr double kDimensionInsideLimit = 48.0;

TColor ColorOption(MParam* param, int id) { return static_cast<TColor>(param->GetColor(id)); }

// The options every shape reads as it draws. A redraw draws thousands of
// shapes, so they are read and parsed once for as long as no option changes.
struct DrawOptions {
    // The braced list in CurrentDrawOptions fills these fields by position, so their order must
    // match it.
    TColor normal, design, active, brush, mark, markBackground, markFont;
    bool viewName, viewMark, markHasBackground;
    int activeWidth;
};

// One cache for every shape, held in function statics; the reference stays valid, but its contents
// change after the next option change.
const DrawOptions& CurrentDrawOptions(MParam* param)
{
    static DrawOptions options;
    static std::uint64_t readAt = 0;
    // Re-read whenever the option generation differs from the one of the last read, so any changed
    // option refreshes the whole set at the next drawing.
    if (readAt != MParam::Generation()) {
        options = {ColorOption(param, OPT_COLOR_NORMAL), ColorOption(param, OPT_COLOR_DESIGN),
                   ColorOption(param, OPT_COLOR_ACTIVE), ColorOption(param, OPT_COLOR_BRUSH),
                   ColorOption(param, OPT_COLOR_MARK), ColorOption(param, OPT_COLOR_MARK_BG),
                   ColorOption(param, OPT_COLOR_MARK_FONT), param->BoolValue(OPT_VIEW_NAME),
                   param->BoolValue(OPT_VIEW_MARK), param->BoolValue(OPT_MARK_BG), param->GetActiveWidth()};
        readAt = MParam::Generation();
    }
    return options;
}

} // namespace

// ---------------------------------------------------------------- MBase

MBase::MBase()
    : param(MParam::GetInstance()), lan(MLan::GetInstance()), tool(MTool::GetInstance()),
      ruleTool(MRuleTool::GetInstance())
{
}

std::string MBase::GetTypeName() const { return {}; }

bool MBase::IsValid() const { return true; }

void MBase::BuildResults() {}

std::string MBase::GetDisplayName() const { return {}; }

// Rebuilt from scratch at each call; the returned reference is to the member list, so it changes
// at the next call.
std::vector<MItem>& MBase::GetResults()
{
    ClearResults();
    const std::string name = GetTypeName();
    const std::string value = GetDisplayName();
    // With an empty type name there is no heading line, and the list holds only the measured
    // quantities.
    if (!name.empty())
        AddResult(name, value);
    // An invalid shape keeps at most the heading line.
    if (IsValid())
        BuildResults();
    return results;
}

void MBase::ClearResults() { results.clear(); }

void MBase::AddResult(const std::string& name, const std::string& value) { results.push_back({name, value}); }

// ---------------------------------------------------------------- MShape

TCanvas* MShape::zoomCanvas = nullptr;
// Both magnifier fields are static, so one magnifier and origin serve every shape.
TPoint MShape::zoomOrigin;

MShape::MShape(TCanvas* defaultCanvas) : canvas(defaultCanvas) {}

std::string MShape::GetDisplayName() const
{
    const std::string tag = GetTag();
    // For tag "P" and number 3 this gives "P3".
    return tag.empty() ? std::string() : tag + std::to_string(number);
}

void MShape::Move(int, int) {}

// The base shape can only be hit on its labels; concrete shapes add points and body.
int MShape::HitTest(int x, int y)
{
    // Reads the option directly rather than through the cached options.
    if (!param->BoolValue(OPT_VIEW_MARK) || !marked)
        return HIT_NONE;
    return HitLabel(x, y) != 0 ? HIT_LABEL : HIT_NONE;
}

int MShape::GetCursor(int code) const
{
    // While creating, every code gives the cross.
    if (state == STATE_CREATING || code == EDIT_RESHAPE || code == HIT_POINT)
        return crCross;
    if (code == EDIT_MOVE || code == HIT_BODY || code == HIT_LABEL)
        return crSizeAll;
    return crDefault;
}

bool MShape::InRect(int, int, int, int) const { return false; }

TCanvas* MShape::DrawTarget(TCanvas* target) const
{
    // An invalid shape draws nothing at all, on any canvas.
    if (!IsValid())
        return nullptr;
    return target != nullptr ? target : canvas;
}

void MShape::BeginDrawing(int mode)
{
    // The first drawing resets the extent whatever its mode; later only a normal drawing does, so
    // previews add to what the last normal drawing noted.
    if (mode == DRAW_NORMAL || !magnifiedExtentKnown) {
        // Empty: any rectangle added makes it that rectangle.
        constexpr int most = std::numeric_limits<int>::max();
        constexpr int least = std::numeric_limits<int>::min();
        // After this reset, the first NoteMagnified call makes the extent exactly its box: adding
        // {10, 20, 30, 40} takes min and max against the int limits and gives {10, 20, 30, 40}.
        magnifiedExtent = {most, most, least, least};
        magnifiedExtentKnown = true;
    }
}

void MShape::Draw(int mode, TCanvas* target)
{
    target = DrawTarget(target);
    if (target == nullptr)
        return;
    // Called before any primitive, so the reset precedes the first NoteMagnified of this drawing.
    BeginDrawing(mode);

    const DrawOptions& options = CurrentDrawOptions(param);
    TColor penColor = options.normal;
    if (mode == DRAW_CREATE)
        penColor = options.design;
    else if (IsHighlightMode(mode))
        penColor = options.active;
    else if (mode == DRAW_NORMAL && selected)
        penColor ^= 0xFFFFFF; // a selected shape stands out in the complement
    target->Pen.Color = penColor;
    target->Brush.Color = options.brush;
    // Only the move preview is dotted; every other mode draws solid lines.
    target->Pen.Style = mode == DRAW_MOVE ? psDot : psSolid;
    target->Brush.Style = bsClear;

    // Creation and move previews skip the name and labels.
    const bool preview = mode == DRAW_CREATE || mode == DRAW_MOVE;
    if (!preview && options.viewName)
        DrawName(target);
    DrawBody(mode, target);
    // Labels come last so they sit above the body; the pen is set solid again because DrawBody may
    // have changed its style.
    if (!preview && options.viewMark && marked) {
        target->Font.Color = options.mark;
        target->Pen.Color = options.mark;
        target->Pen.Style = psSolid;
        DrawLabel(mode, target);
    }
}

void MShape::CreateMouseMove(int, int) {}

void MShape::CreateMouseDown(int, int) {}

void MShape::EditMouseDown(int, int) {}

void MShape::ReshapeMove(int, int) {}

// The base shape has no control point to move, so it reports p1 unchanged.
TPoint MShape::ReshapeEnd(int, int) { return p1; }

void MShape::DrawBody(int, TCanvas*) {}

void MShape::DrawLabel(int, TCanvas*) {}

TPoint MShape::GetLabelPos(int) const { return {}; }

TRect MShape::PlaceLabel(int, const TRect& box) const { return box; }

std::string MShape::GetTag() const { return {}; }

TPoint MShape::GetCenter() const { return {}; }

// False means nothing was written; the base shape has no values.
bool MShape::WriteData(MData&, bool) const { return false; }

bool MShape::ReadData(MData) { return false; }

std::vector<std::string> MShape::GetDeriveCaptions() const { return {}; }

std::vector<std::unique_ptr<MShape>> MShape::MakeDerivedShapes(TCanvas*, int) const { return {}; }

// ---- Public non-virtual operations

void MShape::SetZoomCanvas(TCanvas* magnifier, TPoint origin)
{
    zoomCanvas = magnifier;
    zoomOrigin = origin;
}

bool MShape::MayMagnifyInto(const TRect& area) const
{
    // Before any drawing the extent is unknown, so every area must be assumed affected.
    if (!magnifiedExtentKnown)
        return true;
    const TRect& e = magnifiedExtent;
    // Inclusive overlap test of the extent with the area on both axes.
    return e.left <= area.right && area.left <= e.right && e.top <= area.bottom && area.top <= e.bottom;
}

void MShape::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    if (state == STATE_CREATING) {
        CreateMouseDown(x, y);
        return;
    }
    // A miss leaves editState as it was.
    switch (HitTest(x, y)) {
    case HIT_POINT:
        editState = EDIT_RESHAPE;
        break;
    case HIT_BODY:
        editState = EDIT_MOVE;
        dragLabel = 0;
        break;
    case HIT_LABEL:
        editState = EDIT_MOVE;
        // HitTest only reports that some label was hit; HitLabel is asked again to learn which
        // one.
        dragLabel = HitLabel(x, y);
        break;
    default:
        break;
    }
    // Set before EditMouseDown so the hook and the later moves measure from this press.
    lastMouse = {x, y};
    EditMouseDown(x, y);
}

void MShape::MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    if (state == STATE_CREATING) {
        CreateMouseMove(x, y);
        return;
    }
    if (editState == EDIT_RESHAPE) {
        curMouse = {x, y};
        ReshapeMove(x, y);
        Draw(DRAW_RESHAPE);
    } else if (editState == EDIT_MOVE) {
        // lastMouse moves with every step, so each delta is the step alone: from (10, 10) to (13,
        // 8) gives (3, -2).
        const TPoint delta = MTool::SubtractPoints({x, y}, lastMouse);
        lastMouse = {x, y};
        // Only labels 1 and 2 are dragged; dragLabel 0 moves the whole shape.
        if (dragLabel == 1 || dragLabel == 2) {
            DragLabel(delta.x, delta.y, dragLabel);
            Draw(DRAW_LABEL);
        } else {
            Move(delta.x, delta.y);
            Draw(DRAW_MOVE);
        }
    }
}

TPoint MShape::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    if (state == STATE_CREATING) {
        // With drag drawing the release is the next click: press, drag, release.
        if (param->BoolValue(OPT_DRAG_DRAW))
            CreateMouseDown(x, y);
        return {};
    }
    // Stays the default point unless a reshape ends, which the header gives as (0, 0).
    TPoint moved;
    if (editState == EDIT_RESHAPE) {
        editState = EDIT_IDLE;
        moved = ReshapeEnd(x, y);
        Draw(DRAW_NORMAL);
    } else if (editState == EDIT_MOVE) {
        editState = EDIT_IDLE;
        // A move changed the shape on every step already, so ending it only redraws normally.
        Draw(DRAW_NORMAL);
    }
    return moved;
}

void MShape::FinishCreate()
{
    // Leaves creation for good: no code here sets STATE_CREATING again.
    state = STATE_CREATED;
    editState = EDIT_IDLE;
}

bool MShape::ToData(MData& data, bool blank) const
{
    // Cleared first, so an invalid shape leaves an empty record.
    data.Clear();
    if (!IsValid())
        return false;
    return WriteData(data, blank);
}

bool MShape::FromData(const MData& data)
{
    // A typed value beyond reach would saturate the coordinates and wreck
    // the shape: it is refused, and the shape stays as it was.
    if (!data.IsModified() || !data.IsWithinReach())
        return false;
    // ReadData takes the record by value, so the record is copied for it.
    return ReadData(data);
}

std::vector<std::string> MShape::DeriveCaptions() const
{
    return IsValid() ? GetDeriveCaptions() : std::vector<std::string>();
}

std::vector<std::unique_ptr<MShape>> MShape::DeriveShapes(TCanvas* shapeCanvas, int index) const
{
    if (!IsValid())
        return {};
    return MakeDerivedShapes(shapeCanvas, index);
}

// The sum is taken in 64 bits so two large ints cannot overflow; division truncates towards zero:
// (3, 4) gives 3 and (-3, -4) gives -3.
int MShape::TruncatedMidpoint(int a, int b) { return int((std::int64_t(a) + b) / 2); }

// (3, 4) gives 3.5, rounded to 4; (-3, -4) gives -4.
int MShape::RoundedMidpoint(int a, int b) { return MTool::RoundToInt((double(a) + b) * 0.5); }

// Example: square {0, 0, 10, 10}, Top, shift 4, half 2 gives {2, 4, 8, 10}, six by six about the
// bottom side; Bottom with the same numbers gives {-2, 0, 12, 14}, fourteen by fourteen about the
// top.
TRect MShape::ResizeSquare(const TRect& square, Side side, std::int64_t shift, std::int64_t half)
{
    const TRect& s = square;
    switch (side) {
    case Side::Top:
        // Every moved coordinate is saturated, so a large shift pins at the int limits instead of
        // wrapping.
        return {Saturated(s.left + half), Saturated(s.top + shift), Saturated(s.right - half), s.bottom};
    case Side::Bottom:
        return {Saturated(s.left - half), s.top, Saturated(s.right + half), Saturated(s.bottom + shift)};
    case Side::Left:
        return {Saturated(s.left + shift), Saturated(s.top + half), s.right, Saturated(s.bottom - half)};
    case Side::Right:
        return {s.left, Saturated(s.top - half), Saturated(s.right + shift), Saturated(s.bottom + half)};
    }
    // Reached only for a value outside the four enumerators.
    return square;
}

std::optional<MShape::Side> MShape::SideAt(TPoint point, TPoint top, TPoint bottom, TPoint left, TPoint right)
{
    // When handles coincide, as on a square of no size, the earlier side in this order wins.
    if (point == top)
        return Side::Top;
    if (point == bottom)
        return Side::Bottom;
    if (point == left)
        return Side::Left;
    if (point == right)
        return Side::Right;
    return std::nullopt;
}

TRect MShape::PreviewSquareDrag(const TRect& square, Side side, int x, int y)
{
    const TPoint drag = MTool::SubtractPoints({x, y}, lastMouse);
    const bool vertical = side == Side::Top || side == Side::Bottom;
    // Only the drag along the side's axis counts; the other component is dropped.
    const std::int64_t along = vertical ? drag.y : drag.x;
    previewPoint = OffsetPoint(grabPoint, vertical ? 0 : along, vertical ? along : 0);
    // The half is truncated towards zero, so a drag of 5 moves the neighbouring sides by 2 each.
    return ResizeSquare(square, side, along, along / 2);
}

bool MShape::IsHighlightMode(int mode)
{
    return mode == DRAW_ACTIVE || mode == DRAW_RESHAPE || mode == DRAW_LABEL;
}

// ---- Drawing routines

TPoint MShape::Zoomed(TPoint p) { return MTool::SubtractPoints(MTool::ZoomPoint(p), zoomOrigin); }

// Each corner is zoomed and shifted by the origin separately, so the result is not normalized
// here.
TRect MShape::Zoomed(const TRect& rect)
{
    const TRect zoomed = MTool::ZoomRect(rect);
    const TPoint topLeft = MTool::SubtractPoints({zoomed.left, zoomed.top}, zoomOrigin);
    const TPoint bottomRight = MTool::SubtractPoints({zoomed.right, zoomed.bottom}, zoomOrigin);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

TCanvas* MShape::ZoomCanvasLike(const TCanvas* source)
{
    // Null also when the target is the magnifier itself, so drawing straight onto it is not drawn
    // twice.
    if (zoomCanvas == nullptr || zoomCanvas == source)
        return nullptr;
    // Only pen and brush are copied; the magnifier's font is left alone.
    zoomCanvas->Pen.Color = source->Pen.Color;
    zoomCanvas->Pen.Style = source->Pen.Style;
    zoomCanvas->Brush.Color = source->Brush.Color;
    zoomCanvas->Brush.Style = source->Brush.Style;
    return zoomCanvas;
}

// The canvas fills up to but not including right and bottom, so both are pushed one further: {10,
// 10, 5, 5} becomes {5, 5, 10, 10} and then {5, 5, 11, 11}.
TRect MShape::BoxOf(const TRect& rect)
{
    const TRect box = MTool::NormalizeRect(rect);
    const TPoint outer = MTool::AddPoints({box.right, box.bottom}, {1, 1});
    return {box.left, box.top, outer.x, outer.y};
}

void MShape::NoteMagnified(const TRect& box) const
{
    // Noted whether or not a magnifier is set, so the extent holds for a magnifier set later.
    TRect& e = magnifiedExtent;
    e = {std::min(e.left, box.left), std::min(e.top, box.top), std::max(e.right, box.right),
         std::max(e.bottom, box.bottom)};
}

void MShape::DrawSegment(TCanvas* target, TPoint a, TPoint b) const
{
    if (target == nullptr)
        return;
    // The extent is widened before drawing, with the segment's own bounding box.
    NoteMagnified(MTool::NormalizeRect({a.x, a.y, b.x, b.y}));
    MTool::DrawLine(target, a, b);
    if (TCanvas* zoom = ZoomCanvasLike(target))
        MTool::DrawLine(zoom, Zoomed(a), Zoomed(b));
}

void MShape::DrawCrossMark(TCanvas* target, int x, int y, int size) const
{
    DrawMarkStrokes(target, x, y, size, true);
}

void MShape::DrawPlusMark(TCanvas* target, int x, int y, int size) const
{
    DrawMarkStrokes(target, x, y, size, false);
}

void MShape::DrawMarkStrokes(TCanvas* target, int x, int y, int size, bool diagonal) const
{
    if (target == nullptr)
        return;
    const TColor oldColor = target->Pen.Color;
    const TPenStyle oldStyle = target->Pen.Style;
    target->Pen.Style = psSolid;
    const DrawOptions& options = CurrentDrawOptions(param);
    // Size 0 takes the active width option; the half size is 64-bit and OffsetPoint saturates, so
    // a huge size cannot wrap.
    const std::int64_t s = size != 0 ? size : options.activeWidth;
    const TPoint centre{x, y};
    if (diagonal) {
        // At (10, 10) with size 3 the strokes run from (7, 7) to (13, 13) and from (7, 13) to (13,
        // 7).
        DrawSegment(target, OffsetPoint(centre, -s, -s), OffsetPoint(centre, s, s));
        DrawSegment(target, OffsetPoint(centre, -s, s), OffsetPoint(centre, s, -s));
    } else {
        DrawSegment(target, OffsetPoint(centre, -s, 0), OffsetPoint(centre, s, 0));
        DrawSegment(target, OffsetPoint(centre, 0, -s), OffsetPoint(centre, 0, s));
    }
    // The centre pixel in the fill colour marks the exact point.
    target->Pen.Color = options.brush;
    // A zero-length segment draws the single pixel, since segments include their end pixel.
    DrawSegment(target, centre, centre);
    // Pen colour and style are put back, so the caller's pen is as before.
    target->Pen.Color = oldColor;
    target->Pen.Style = oldStyle;
}

void MShape::DrawPerpendicularGuide(TCanvas* target, TPoint a, TPoint b, int size, bool dotted) const
{
    // A line without length has no perpendicular; the toolbox would answer
    // with the image corner.
    if (target == nullptr || a == b)
        return;
    const TPenStyle oldStyle = target->Pen.Style;
    if (dotted)
        target->Pen.Style = psDot;
    // A negative size gives no guide length; the clamp caps half-lengths at 5000.
    const int half = std::clamp(size, 0, kGuideLimit);
    // The two perpendicular points on either side of a give a segment through a; the next line
    // does the same through b.
    DrawSegment(target, MTool::PerpendicularPoint(a, b, half, true), MTool::PerpendicularPoint(a, b, half, false));
    DrawSegment(target, MTool::PerpendicularPoint(b, a, half, true), MTool::PerpendicularPoint(b, a, half, false));
    target->Pen.Style = oldStyle;
}

void MShape::DrawArrowHead(TCanvas* target, TPoint from, TPoint to) const
{
    if (target == nullptr)
        return;
    // Ends closer than 10 px get no head.
    const double d = MTool::Distance(from, to);
    if (d < kArrowMinDistance)
        return;
    // The unit vector points from the tip back towards `from`.
    const double ux = (double(from.x) - to.x) / d;
    const double uy = (double(from.y) - to.y) / d;
    const TPoint base =
        OffsetPoint(to, MTool::RoundToInt(kArrowLength * ux), MTool::RoundToInt(kArrowLength * uy));
    const int wx = MTool::RoundToInt(kArrowHalfWidth * ux);
    const int wy = MTool::RoundToInt(kArrowHalfWidth * uy);
    // Example: from (0, 0) to (20, 0) gives ux -1, base (12, 0), wx -2 and corners (12, -2) and
    // (12, 2): the tip at (20, 0), 8 deep and 4 wide.
    const std::array<TPoint, 3> triangle{to, OffsetPoint(base, -wy, wx), OffsetPoint(base, wy, -wx)};
    FillPolygon(target, triangle);
}

void MShape::FillPolygon(TCanvas* target, std::span<const TPoint> points) const
{
    if (target == nullptr || points.empty())
        return;
    // The brush keeps the pen colour and solid style after this; callers that need a clear brush
    // must set it again.
    target->Brush.Color = target->Pen.Color;
    target->Brush.Style = bsSolid;
    target->Polygon(points);
    // The magnifier shows arrowheads, not the large polygons.
    if (points.size() <= 3) {
        for (TPoint p : points)
            NoteMagnified({p.x, p.y, p.x, p.y});
        if (TCanvas* zoom = ZoomCanvasLike(target)) {
            std::vector<TPoint> zoomed;
            for (TPoint p : points)
                zoomed.push_back(Zoomed(p));
            zoom->Polygon(zoomed);
        }
    }
}

void MShape::DrawEllipseRect(TCanvas* target, const TRect& rect) const
{
    if (target == nullptr)
        return;
    NoteMagnified(MTool::NormalizeRect(rect));
    target->Ellipse(BoxOf(rect));
    if (TCanvas* zoom = ZoomCanvasLike(target))
        zoom->Ellipse(BoxOf(Zoomed(rect)));
}

void MShape::DrawArc(TCanvas* target, const TRect& rect, TPoint start, TPoint end) const
{
    // An arc with equal start and end points is not drawn at all.
    if (target == nullptr || start == end)
        return;
    NoteMagnified(MTool::NormalizeRect(rect));
    const TRect box = BoxOf(rect);
    target->Arc(box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
    if (TCanvas* zoom = ZoomCanvasLike(target)) {
        const TRect zoomBox = BoxOf(Zoomed(rect));
        const TPoint zoomStart = Zoomed(start);
        const TPoint zoomEnd = Zoomed(end);
        zoom->Arc(zoomBox.left, zoomBox.top, zoomBox.right, zoomBox.bottom, zoomStart.x, zoomStart.y, zoomEnd.x,
                  zoomEnd.y);
    }
}

void MShape::DrawFrame(TCanvas* target, const TRect& rect) const
{
    if (target == nullptr)
        return;
    // A frame is drawn on the target only: no magnifier copy and no extent.
    const TBrushStyle oldStyle = target->Brush.Style;
    target->Brush.Style = bsClear;
    target->Rectangle(BoxOf(rect));
    target->Brush.Style = oldStyle;
}

void MShape::DrawText(TCanvas* target, int x, int y, const std::string& text, TTextSlot* slot) const
{
    if (target == nullptr)
        return;
    const DrawOptions& options = CurrentDrawOptions(param);
    // The brush style set here stays after the text.
    if (options.markHasBackground) {
        target->Brush.Color = options.markBackground;
        target->Brush.Style = bsSolid;
    } else {
        target->Brush.Style = bsClear;
    }
    // The font colour always comes from the mark font option, replacing any colour set before.
    target->Font.Color = options.markFont;
    if (slot)
        target->TextOut(x, y, text, *slot);
    else
        target->TextOut(x, y, text);
}

void MShape::DrawTextAt(TCanvas* target, TPoint point, const std::string& text, TTextSlot* slot) const
{
    DrawText(target, point.x, point.y, text, slot);
}

TRect MShape::LabelRect(int index, const TCanvas* picture) const
{
    const std::string& text = index == 1 ? label1 : label2;
    const TPoint at = MTool::AddPoints(GetLabelPos(index), index == 1 ? labelOffset1 : labelOffset2);
    // The slot keeps the shaped text of this label for the next measuring or drawing.
    TRect box = PlaceLabel(index, tool->TextRect(at.x, at.y, text, &labelSlots[std::size_t(index - 1)]));
    if (picture == nullptr)
        return box;
    // Along each axis, back inside past whichever edge it crosses; a label
    // larger than the picture stays where it is.
    const auto shift = [](int& low, int& high, int size) {
        std::int64_t by = 0;
        if (high > size && std::int64_t(high) - low <= size)
            by = std::int64_t(size) - high;
        else if (low < 0 && std::int64_t(high) - low <= size)
            by = -std::int64_t(low);
        low = Saturated(low + by);
        high = Saturated(high + by);
    };
    const int width = picture->Width();
    const int height = picture->Height();
    // A picture without a positive size gives no bounds to move into.
    if (width > 0 && height > 0) {
        shift(box.left, box.right, width);
        shift(box.top, box.bottom, height);
    }
    return box;
}

void MShape::DrawLabelBox(int mode, TCanvas* target, int index)
{
    // Indices other than 1 and 2 are ignored.
    if (target == nullptr || (index != 1 && index != 2))
        return;
    const std::string& text = index == 1 ? label1 : label2;
    if (text.empty())
        return;
    const TRect box = LabelRect(index, target);
    // scratch holds the top-left of the last label box placed.
    scratch = {box.left, box.top};
    DrawTextAt(target, scratch, text, &labelSlots[index - 1]);
    if (mode == DRAW_ACTIVE || mode == DRAW_LABEL)
        DrawFrame(target, box);
}

TRect MShape::NameRect() const
{
    const TPoint centre = GetCenter();
    // Uses the same offset as DrawName, so the box covers the drawn name.
    if (!CurrentDrawOptions(param).viewName || MTool::IsZeroPoint(centre))
        return {};
    const TPoint at = OffsetPoint(centre, -kNameOffset, -kNameOffset);
    return tool->TextRect(at.x, at.y, GetDisplayName());
}

void MShape::DrawName(TCanvas* target) const
{
    if (target == nullptr)
        return;
    const TPoint centre = GetCenter();
    // DrawName does not check the view option itself; Draw does that.
    if (MTool::IsZeroPoint(centre))
        return;
    DrawTextAt(target, OffsetPoint(centre, -kNameOffset, -kNameOffset), GetDisplayName(), &nameSlot);
}

void MShape::DrawDimension(TCanvas* target, TPoint a, TPoint b)
{
    if (target == nullptr)
        return;
    // With both ends equal, all three points collapse onto a, so nothing drawn earlier stays
    // pickable.
    if (a == b) {
        // Nothing to draw; a line drawn before must not stay pickable.
        dimStart = dimEnd = dimAnchor = a;
        return;
    }
    const double d = MTool::Distance(a, b);
    const double angle = MTool::VectorAngle(a, b);
    // Angles strictly between 90 and 270 flip which side of the line the perpendiculars go to, so
    // the dimension stays on the same side as the line turns.
    const bool side = angle > 90 && angle < 270;

    const int e1 = Saturated(std::int64_t(dimOffset) + kDimensionGap);
    const int e2 = Saturated(std::int64_t(dimOffset) + kDimensionExtension);
    // The offset of larger magnitude is the far end: dimOffset 0 gives 6 and 18, so far is 18;
    // dimOffset -30 gives -24 and -12, so far is -24.
    const int farOffset = std::abs(std::int64_t(e2)) < std::abs(std::int64_t(e1)) ? e1 : e2;
    // The near end sits 6 px from the measured point on the far end's side: +6 for far 18, -6 for
    // far -24.
    const int nearOffset = farOffset == 0 ? kDimensionGap : (farOffset > 0 ? kDimensionGap : -kDimensionGap);

    // Points off a and off b, on the perpendiculars through them.
    const auto offA = [&](double length) { return MTool::PerpendicularPoint(a, b, length, side); };
    const auto offB = [&](double length) { return MTool::PerpendicularPoint(b, a, length, !side); };
    DrawSegment(target, offA(nearOffset), offA(farOffset));
    DrawSegment(target, offB(nearOffset), offB(farOffset));
    // The dimension line runs halfway between the two offsets, at dimOffset + 12; for dimOffset 0
    // that is 12 px out.
    dimStart = MTool::Midpoint(offA(e1), offA(e2));
    dimEnd = MTool::Midpoint(offB(e1), offB(e2));

    if (d <= kDimensionInsideLimit) {
        // Too short for arrows inside: they point in from beyond the ends.
        // A dimension line dragged onto the measured points has no
        // perpendicular there, so its outer ends follow the line itself.
        const TPoint outerStart =
            dimStart == a ? MTool::PolarPoint(dimStart, kDimensionExtension, MTool::VectorAngle(b, a))
                          : MTool::PerpendicularPoint(dimStart, a, kDimensionExtension, !side);
        const TPoint outerEnd = dimEnd == b ? MTool::PolarPoint(dimEnd, kDimensionExtension, angle)
                                            : MTool::PerpendicularPoint(dimEnd, b, kDimensionExtension, side);
        DrawSegment(target, outerStart, outerEnd);
        DrawArrowHead(target, outerStart, dimStart);
        DrawArrowHead(target, outerEnd, dimEnd);
        // The label anchor goes to the end on the side the perpendiculars face.
        dimAnchor = side ? dimStart : dimEnd;
    } else {
        DrawSegment(target, dimStart, dimEnd);
        DrawArrowHead(target, dimStart, dimEnd);
        DrawArrowHead(target, dimEnd, dimStart);
        // Long enough for inside arrows: the label anchor is the middle of the line.
        dimAnchor = MTool::Midpoint(dimStart, dimEnd);
    }
}

bool MShape::BeyondPickReach(TPoint mouse, std::span<const TPoint> points, int tolerance)
{
    // An empty set is never beyond reach, so the caller's full test still runs.
    if (points.empty())
        return false;
    // The box is gathered in 64 bits so adding the reach cannot overflow at the int limits.
    std::int64_t left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const TPoint p : points.subspan(1)) {
        left = std::min<std::int64_t>(left, p.x);
        right = std::max<std::int64_t>(right, p.x);
        top = std::min<std::int64_t>(top, p.y);
        bottom = std::max<std::int64_t>(bottom, p.y);
    }
    return BeyondPickReach(mouse, left, top, right, bottom, tolerance);
}

bool MShape::BeyondPickReach(TPoint mouse, std::int64_t left, std::int64_t top, std::int64_t right,
                             std::int64_t bottom, int tolerance)
{
    // A negative tolerance counts as 0, so the reach is at least 2.
    const std::int64_t reach = std::int64_t(std::max(tolerance, 0)) + 2;
    // Example, tolerance 3 and box x 10..20: mouse x 26 is beyond, x 25 is not.
    return mouse.x < left - reach || mouse.x > right + reach || mouse.y < top - reach || mouse.y > bottom + reach;
}

int MShape::HitLabel(int x, int y)
{
    const TPoint mouse{x, y};
    // The labels stand where they are drawn, on a picture the size of the
    // default canvas.
    for (const int index : {1, 2}) {
        if ((index == 1 ? label1 : label2).empty())
            continue;
        const TRect box = LabelRect(index, canvas);
        // Leaves scratch at the top-left of the last box tested, as DrawLabelBox does.
        scratch = {box.left, box.top};
        if (MTool::PointInRect(mouse, box))
            return index;
    }
    return 0;
}

void MShape::DragLabel(int dx, int dy, int index)
{
    if (index != 1 && index != 2)
        return;
    TPoint& offset = index == 1 ? labelOffset1 : labelOffset2;
    const TPoint anchor = GetLabelPos(index);
    // Example: anchor (100, 100), offset (5, 0), drag (3, -2) gives candidate (108, 98) and offset
    // (8, -2).
    const TPoint candidate = MTool::SumPoints(anchor, offset, {dx, dy});
    // A candidate out of reach is dropped, and the offset stays as it was.
    if (MTool::WithinReach(anchor, candidate))
        offset = MTool::SubtractPoints(candidate, anchor);
}
