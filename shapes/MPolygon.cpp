/*
 * Builds a polygon from clicks and keeps a cached area in step with its vertex list. Creation
 * appends vertices until a click near the first vertex closes the outline; closing and reshaping a
 * vertex both recompute the area by scan lines. ForEachEdge walks the closed outline and is shared
 * by the perimeter, area, hit test and drawing. grabPoint serves as the rubber-band end while
 * creating and as the vertex picked by HitTest while reshaping, which GrabbedIndex finds again by
 * value. The integer centroid anchors the label, the value record and the derived point.
 */
#include "shapes/MPolygon.h"

#include "platform/gui/TCanvas.h"
#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MData.h"
#include "shapes/MPoint.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kAreaSlot = 76;      // "Area"
constexpr int kPerimeterSlot = 78; // "Perimeter"
constexpr int kTypeNameSlot = 113; // "Polygon"
constexpr int kCentreSlot = 296;   // "Center Point"
constexpr int kCreateSlot = 303;   // "Create "

// MakeDerivedShapes builds the centre point only for this index; any other index yields no shape.
constexpr int kDeriveCentre = 1;

// Clicks counted before a click may close the outline.
constexpr int kClosingClicks = 3;

} // namespace

MPolygon::MPolygon(TCanvas* defaultCanvas) : MShape(defaultCanvas) { kind = KIND_POLYGON; }

std::unique_ptr<MPolygon> MPolygon::Create(TCanvas* defaultCanvas, std::vector<TPoint> vertices)
{
    auto polygon = std::make_unique<MPolygon>(defaultCanvas);
    polygon->points = std::move(vertices);
    // Once three vertices are in, clicks stays at kClosingClicks, as it does for an outline closed
    // by clicking.
    polygon->clicks = kClosingClicks;
    // p1 and p2 hold the first and last vertex, as CreateMouseDown sets them; an empty list leaves
    // both unset and gives area 0.
    if (!polygon->points.empty()) {
        polygon->p1 = polygon->points.front();
        polygon->p2 = polygon->points.back();
    }
    polygon->ComputeArea();
    polygon->FinishCreate();
    return polygon;
}

template<typename Edge>
void MPolygon::ForEachEdge(Edge edge) const
{
    if (points.empty())
        return;
    // The open edges i to i+1 come first; a single vertex yields only the closing edge from the
    // point to itself.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        edge(points[i], points[i + 1]);
    edge(points.back(), points.front());
}

double MPolygon::GetPerimeter() const
{
    double perimeter = 0;
    ForEachEdge([&](TPoint a, TPoint b) { perimeter += MTool::Distance(a, b); });
    return perimeter;
}

TPoint MPolygon::GetCentroid() const
{
    if (points.empty())
        return {0, 0};
    std::int64_t sumX = 0;
    std::int64_t sumY = 0;
    for (TPoint p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    // The sums are 64-bit and the integer division truncates towards zero: x values 1, 2 and 2 sum
    // to 5 and give 1.
    const auto count = std::int64_t(points.size());
    return {Saturated(sumX / count), Saturated(sumY / count)};
}

std::optional<double> MPolygon::EdgeCrossing(TPoint start, TPoint end, double x)
{
    if (start.x == end.x)
        return std::nullopt;
    // ComputeArea scans at integer plus 0.5 while vertices are integers, so these two exact hits
    // arise only for other callers.
    if (start.x == x)
        return start.y;
    if (end.x == x)
        return end.y;
    if ((start.x > x && end.x > x) || (start.x < x && end.x < x))
        return std::nullopt;
    // The line through both ends is y = (dy*x + start.y*end.x - start.x*end.y) / dx, computed in
    // 64-bit products; for (0,0)-(2,4) at x = 0.5 this gives (4*0.5 + 0) / 2 = 1.
    const std::int64_t dy = std::int64_t(end.y) - start.y;
    const std::int64_t dx = std::int64_t(end.x) - start.x;
    const std::int64_t constant = std::int64_t(start.y) * end.x - std::int64_t(start.x) * end.y;
    return (double(dy) * x + double(constant)) / double(dx);
}

void MPolygon::ComputeArea()
{
    area = 0;
    if (points.empty())
        return;
    // Scan lines outside the vertices' columns cross no edge, so the scan
    // covers just those columns.
    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(), [](TPoint a, TPoint b) { return a.x < b.x; });
    const double maxX = highest->x;
    std::vector<double> crossings;
    // Each scan line stands for the one-pixel column around it, so its inside length counts as
    // that column's area. The triangle (0,0), (4,0), (0,4) scans x = 0.5 to 3.5 with lengths 3.5,
    // 2.5, 1.5 and 0.5, summing to 8, its true area.
    for (double x = lowest->x + 0.5; x < maxX; x += 1.0) {
        crossings.clear();
        ForEachEdge([&](TPoint a, TPoint b) {
            if (const std::optional<double> y = EdgeCrossing(a, b, x))
                crossings.push_back(*y);
        });
        // Edges yield crossings in outline order, not by y, so they are sorted before being
        // paired.
        std::sort(crossings.begin(), crossings.end());
        // Inside between the first and second crossing, the third and fourth, ...
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            area += std::fabs(crossings[i + 1] - crossings[i]);
    }
}

std::string MPolygon::GetTypeName() const { return lan->Texts[kTypeNameSlot]; }

void MPolygon::BuildResults()
{
    AddResult(lan->Texts[kPerimeterSlot], ruleTool->FormatLength(GetPerimeter()));
    AddResult(lan->Texts[kAreaSlot], ruleTool->FormatArea(area));
}

void MPolygon::Move(int dx, int dy)
{
    for (TPoint& p : points)
        p = MTool::AddPoints(p, {dx, dy});
}

int MPolygon::HitTest(int x, int y)
{
    const int tolerance = param->GetActiveWidth();
    const TPoint mouse{x, y};
    if (BeyondPickReach(mouse, points, tolerance))
        return MShape::HitTest(x, y);
    // Vertices are tried before edges, so a click near a corner grabs it for reshaping; the first
    // vertex within tolerance, in click order, wins.
    for (TPoint vertex : points) {
        if (MTool::NearPoint(mouse, vertex, tolerance)) {
            grabPoint = vertex;
            return HIT_POINT;
        }
    }
    bool onEdge = false;
    ForEachEdge([&](TPoint a, TPoint b) { onEdge = onEdge || MTool::NearSegment(a, b, mouse, tolerance); });
    if (onEdge)
        return HIT_BODY;
    return MShape::HitTest(x, y);
}

int MPolygon::GetCursor(int code) const
{
    // grabPoint follows the pointer while creating, so the arrow shows as the pointer nears the
    // first vertex on any click that may close.
    if (state == STATE_CREATING && code == EDIT_RESHAPE && clicks >= kClosingClicks && !points.empty() &&
        MTool::NearPoint(grabPoint, points.front(), param->GetActiveWidth()))
        return crUpArrow;
    return MShape::GetCursor(code);
}

bool MPolygon::InRect(int left, int top, int right, int bottom) const
{
    return std::all_of(points.begin(), points.end(),
                       [&](TPoint p) { return MTool::PointInBounds(p, left, top, right, bottom); });
}

void MPolygon::CreateMouseMove(int x, int y)
{
    // Before the first click there is no vertex to stretch the rubber band from, and DRAW_CREATE
    // reads points.front().
    if (clicks <= 0)
        return;
    grabPoint = {x, y};
    Draw(DRAW_CREATE);
}

void MPolygon::CreateMouseDown(int x, int y)
{
    const TPoint click{x, y};
    // The first two clicks after the start add vertices with no closing check, so the earliest
    // close is the fourth click, which leaves at least three vertices.
    if (clicks == 0) {
        clicks = 1;
        p1 = click;
        points.push_back(click);
    } else if (clicks < kClosingClicks) {
        ++clicks;
        p2 = click;
        points.push_back(click);
    } else {
        p2 = click;
        if (MTool::NearPoint(click, points.front(), param->GetActiveWidth())) {
            // The closing click adds no vertex.
            ComputeArea();
            FinishCreate();
        } else {
            points.push_back(click);
        }
    }
}

std::ptrdiff_t MPolygon::GrabbedIndex() const
{
    // The search is by value: of coinciding vertices the first is moved, and a grabPoint matching
    // none makes reshaping and its preview do nothing.
    const auto found = std::find(points.begin(), points.end(), grabPoint);
    return found == points.end() ? -1 : found - points.begin();
}

TPoint MPolygon::ReshapeEnd(int x, int y)
{
    const std::ptrdiff_t index = GrabbedIndex();
    if (index < 0)
        return {};
    TPoint& vertex = points[std::size_t(index)];
    // The vertex moves by the drag offset from lastMouse rather than to the pointer, so grabbing a
    // few pixels off the vertex keeps that offset.
    vertex = MTool::AddPoints(vertex, MTool::SubtractPoints({x, y}, lastMouse));
    ComputeArea();
    return vertex;
}

void MPolygon::DrawBody(int mode, TCanvas* target)
{
    if (target == nullptr || points.empty())
        return;
    if (mode == DRAW_RESHAPE) {
        const std::ptrdiff_t index = GrabbedIndex();
        if (index < 0)
            return;
        const std::size_t i = std::size_t(index);
        const TPoint preview = MTool::AddPoints(grabPoint, MTool::SubtractPoints(curMouse, lastMouse));
        // Only the two edges at the grabbed vertex are previewed, with index 0 wrapping to the
        // last vertex and the last wrapping to 0.
        const TPoint previous = points[i == 0 ? points.size() - 1 : i - 1];
        const TPoint next = points[i + 1 == points.size() ? 0 : i + 1];
        DrawSegment(target, preview, previous);
        DrawSegment(target, preview, next);
        DrawCrossMark(target, preview.x, preview.y);
        return;
    }
    if (mode == DRAW_CREATE) {
        // The open outline with a rubber band to the pointer.
        DrawCrossMark(target, points.front().x, points.front().y);
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            DrawSegment(target, points[i], points[i + 1]);
        DrawSegment(target, points.back(), grabPoint);
        return;
    }
    ForEachEdge([&](TPoint a, TPoint b) { DrawSegment(target, a, b); });
    if (IsHighlightMode(mode))
        for (TPoint vertex : points)
            DrawCrossMark(target, vertex.x, vertex.y);
}

void MPolygon::DrawLabel(int mode, TCanvas* target)
{
    // labelValues[0] keeps the formatted perimeter, which FormatValue reformats only when the
    // scaled value or the decimals change.
    label1 = ruleTool->FormatValue(GetPerimeter(), labelValues[0]);
    DrawLabelBox(mode, target, 1);
}

TPoint MPolygon::GetLabelPos(int index) const
{
    return index == 1 ? GetCentroid() : MShape::GetLabelPos(index);
}

std::string MPolygon::GetTag() const { return "N"; }

TPoint MPolygon::GetCenter() const { return GetCentroid(); }

bool MPolygon::WriteData(MData& data, bool blank) const
{
    if (blank)
        return false;
    // With flip set, y is shown mirrored, and GetPoint mirrors it back.
    data.point.SetValue(GetCentroid(), lan->Texts[kCentreSlot], true);
    return true;
}

bool MPolygon::ReadData(MData data)
{
    const TPoint shift = MTool::SubtractPoints(data.point.GetPoint(), GetCentroid());
    // Every vertex moves by the same whole-pixel offset, which keeps the shape and its area;
    // lengths and angles in the record are not read.
    Move(shift.x, shift.y);
    return true;
}

std::vector<std::string> MPolygon::GetDeriveCaptions() const
{
    return {lan->Texts[kCreateSlot] + lan->Texts[kCentreSlot]};
}

std::vector<std::unique_ptr<MShape>> MPolygon::MakeDerivedShapes(TCanvas* shapeCanvas, int index) const
{
    std::vector<std::unique_ptr<MShape>> shapes;
    if (index == kDeriveCentre) {
        const TPoint centre = GetCentroid();
        shapes.push_back(MPoint::Create(shapeCanvas, centre.x, centre.y));
    }
    return shapes;
}
