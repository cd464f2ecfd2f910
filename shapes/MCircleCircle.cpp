/*
 * Relates two circles: it classifies how they lie by comparing the centre distance with the sum
 * and the difference of their radii. It lists that relation, the common chord and the centre
 * distance as results, and draws a dimension between the centres. It also offers tangent lines or
 * the common chord as derived shapes. BuildResults, GetDeriveCaptions and MakeDerivedShapes each
 * call GetPosition afresh, so they always reflect the circles' current geometry. ConstructionOf
 * ties each derive caption to the 1-based index it is built with. Both shapes must be circles
 * (IsValid) before any geometry runs.
 */
#include "shapes/MCircleCircle.h"

#include "settings/MLan.h"
#include "shapes/MLine.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"

#include <algorithm>
#include <cmath>

namespace {

// Indices into lan->Texts, the caption table of the current language; each holds the caption
// quoted beside it.
constexpr int kChordSlot = 80;           // "Chord"
constexpr int kRelationSlot = 85;        // "Relation"
constexpr int kIntersectSlot = 89;       // "Intersect"
constexpr int kCircumscribeSlot = 93;    // "Circumscribe"
constexpr int kInscribeSlot = 94;        // "Inscribe"
constexpr int kSameCentreSlot = 97;      // "Two Circles Same Center"
constexpr int kIncludeSlot = 98;         // "One Include Another"
constexpr int kSeparateSlot = 99;        // "Seperate"
constexpr int kCentreDistanceSlot = 104; // "Distance of two centers"
constexpr int kTypeNameSlot = 118;       // "Circle Circle Relation"
constexpr int kMidpointSlot = 295;       // "Mid-Point"
constexpr int kOuterTangentSlot = 310;   // "Circumscribe Line"
constexpr int kInnerTangentSlot = 311;   // "Inscribe Line"
constexpr int kCommonChordSlot = 312;    // "Common Chord"

// What the two derive captions make, by position.
enum class Construction { None, OuterTangents, InnerTangents, CommonChord };

// Separate or externally touching circles get outer then inner tangents, and crossing circles get
// outer tangents then the common chord. Internally touching circles get only the outer tangent,
// and nested or degenerate pairs get nothing. Index 1 is None only when index 2 is too, so the
// caption at 0-based place k always belongs to index k + 1.
Construction ConstructionOf(int position, int index)
{
    switch (position) {
    case CC_SEPARATE:
    case CC_CIRCUMSCRIBE:
        return index == 1 ? Construction::OuterTangents
               : index == 2 ? Construction::InnerTangents
                            : Construction::None;
    case CC_INTERSECT:
        return index == 1 ? Construction::OuterTangents
               : index == 2 ? Construction::CommonChord
                            : Construction::None;
    case CC_INSCRIBE:
        return index == 1 ? Construction::OuterTangents : Construction::None;
    default:
        return Construction::None;
    }
}

// Called only with a construction other than None, so the default branch stands for CommonChord.
int CaptionSlotOf(Construction construction)
{
    switch (construction) {
    case Construction::OuterTangents: return kOuterTangentSlot;
    case Construction::InnerTangents: return kInnerTangentSlot;
    default: return kCommonChordSlot;
    }
}

double RadiusOf(const MCircle& circle) { return circle.GetDiameter() * 0.5; }

// The angle, in degrees, whose sine is `ratio`; a ratio that rounding has
// carried past 1 counts as 1.
double AsinDegrees(double ratio) { return MTool::RadToDeg(std::asin(std::clamp(ratio, -1.0, 1.0))); }

// The line from `from` to `to`, as a new finished shape.
std::unique_ptr<MShape> NewLine(TCanvas* shapeCanvas, TPoint from, TPoint to)
{
    return MLine::Create(shapeCanvas, from.x, from.y, to.x, to.y);
}

// The segment through p at right angles to the direction `angle`,
// `halfLength` to either side of p: a tangent at a touching point, or a chord
// about its midpoint.
std::unique_ptr<MShape> SegmentAcross(TCanvas* shapeCanvas, TPoint p, double halfLength, double angle)
{
    // Both ends step halfLength from p, at angle + 90 and angle + 270 degrees, so they lie 2 *
    // halfLength apart on one line.
    return NewLine(shapeCanvas, MTool::PolarPoint(p, halfLength, angle + 90),
                   MTool::PolarPoint(p, halfLength, angle + 270));
}

} // namespace

// A shape that is not an MCircle leaves its pointer null; the geometry methods below dereference
// both pointers, so callers must check IsValid first.
MCircleCircle::MCircleCircle(MShape* a, MShape* b, TCanvas* defaultCanvas)
    : MRelation(a, b, defaultCanvas), circleA(dynamic_cast<MCircle*>(a)), circleB(dynamic_cast<MCircle*>(b))
{
    kind = KIND_CIRCLECIRCLE;
}

std::string MCircleCircle::GetTypeName() const { return lan->Texts[kTypeNameSlot]; }

bool MCircleCircle::IsValid() const { return circleA && circleB; }

double MCircleCircle::CentreDistance() const { return MTool::Distance(circleA->center, circleB->center); }

bool MCircleCircle::IsConcentric() const { return MTool::PointsEqual(circleA->center, circleB->center); }

// Example: radii 3 and 5 give sum 8 and difference 2. A centre distance of 9 is CC_SEPARATE, 8 is
// CC_CIRCUMSCRIBE, 4 is CC_INTERSECT, 2 is CC_INSCRIBE and 1 is CC_INCLUDE.
int MCircleCircle::GetPosition() const
{
    const TPoint c1 = circleA->center;
    const TPoint c2 = circleB->center;
    const double r1 = RadiusOf(*circleA);
    const double r2 = RadiusOf(*circleB);
    const double sum = r1 + r2;
    const double difference = std::fabs(r1 - r2);
    const int toSum = MTool::CompareDistance(c1, c2, sum);
    if (toSum > 0)
        return CC_SEPARATE;
    if (toSum == 0)
        return sum == 0 ? CC_NONE : CC_CIRCUMSCRIBE;
    const int toDifference = MTool::CompareDistance(c1, c2, difference);
    if (toDifference > 0)
        return CC_INTERSECT;
    if (toDifference == 0)
        return difference == 0 ? CC_NONE : CC_INSCRIBE;
    return CC_INCLUDE;
}

// Uses the distance from the smaller centre to the chord, |s² - l² + d²| / 2d. Radii 5 and 5 at d
// = 6 give 3 and a chord of 2 * sqrt(25 - 9) = 8. Radii 3 and 5 at d = 4 give 0, so the chord is
// the small diameter, 6. Concentric, apart or nested circles give 0.
double MCircleCircle::ChordLength(const MCircle& x, const MCircle& y)
{
    const double d = MTool::Distance(x.center, y.center);
    if (d == 0)
        return 0;
    const double larger = std::max(RadiusOf(x), RadiusOf(y));
    const double smaller = std::min(RadiusOf(x), RadiusOf(y));
    // Distance from the smaller circle's centre to the line of the chord.
    const double toChord = std::fabs((smaller * smaller - larger * larger + d * d) / (2 * d));
    if (toChord > smaller)
        return 0;
    return 2 * std::sqrt(smaller * smaller - toChord * toChord);
}

void MCircleCircle::BuildResults()
{
    const int position = GetPosition();
    // Indexed by the position value, so the entries must follow the order of the CC_ constants;
    // entry 0 stands for CC_NONE and is never read.
    const int positionSlots[] = {0, kSeparateSlot, kCircumscribeSlot, kIntersectSlot, kInscribeSlot, kIncludeSlot};
    if (position != CC_NONE)
        AddResult(lan->Texts[kRelationSlot], lan->Texts[positionSlots[position]]);
    if (position == CC_INTERSECT)
        AddResult(lan->Texts[kChordSlot], ruleTool->FormatLength(ChordLength(*circleA, *circleB)));
    // Concentric circles show the same-centre relation in place of a distance of 0.
    if (IsConcentric())
        AddResult(lan->Texts[kRelationSlot], lan->Texts[kSameCentreSlot]);
    else
        AddResult(lan->Texts[kCentreDistanceSlot], ruleTool->FormatLength(CentreDistance()));
}

int MCircleCircle::HitTest(int x, int y)
{
    // A click near the dimension line between the centres picks the label; anywhere else, the base
    // shape decides.
    if (IsValid() && NearDimensionLine(x, y))
        return HIT_LABEL;
    return MShape::HitTest(x, y);
}

void MCircleCircle::DrawBody(int, TCanvas* target)
{
    if (target == nullptr || !IsValid())
        return;
    DrawDimension(target, circleA->center, circleB->center);
}

void MCircleCircle::DrawLabel(int mode, TCanvas* target)
{
    if (!IsValid())
        return;
    // The label is rebuilt at every draw, so it always shows the current centre distance.
    label1 = ruleTool->FormatValue(CentreDistance(), labelValues[0]);
    DrawLabelBox(mode, target, 1);
}

TPoint MCircleCircle::GetLabelPos(int) const { return dimAnchor; }

bool MCircleCircle::WriteData(MData& data, bool blank) const
{
    if (!IsValid())
        return false;
    // The relation's data point is the midpoint between the two centres, written under the
    // Mid-Point caption.
    return WritePoint(data, blank, MTool::Midpoint(circleA->center, circleB->center), kMidpointSlot);
}

bool MCircleCircle::OffersConstructions() const
{
    // One point circle is allowed: its radius 0 puts the tangents' ends on its centre.
    return IsValid() && (circleA->GetDiameter() > 0 || circleB->GetDiameter() > 0);
}

std::vector<std::string> MCircleCircle::GetDeriveCaptions() const
{
    std::vector<std::string> captions;
    if (!OffersConstructions())
        return captions;
    const int position = GetPosition();
    for (int index = 1; index <= 2; ++index) {
        const Construction construction = ConstructionOf(position, index);
        if (construction != Construction::None)
            captions.push_back(DeriveCaption(CaptionSlotOf(construction)));
    }
    return captions;
}

std::vector<std::unique_ptr<MShape>> MCircleCircle::MakeDerivedShapes(TCanvas* shapeCanvas, int index) const
{
    if (!OffersConstructions())
        return {};
    // The position is computed afresh here, so an index means what the captions said only while
    // the circles keep the same relation.
    switch (ConstructionOf(GetPosition(), index)) {
    case Construction::OuterTangents: return MakeOuterTangents(shapeCanvas);
    case Construction::InnerTangents: return MakeInnerTangents(shapeCanvas);
    case Construction::CommonChord: return MakeCommonChord(shapeCanvas);
    default: return {};
    }
}

std::vector<std::unique_ptr<MShape>> MCircleCircle::MakeOuterTangents(TCanvas* shapeCanvas) const
{
    const double r1 = RadiusOf(*circleA);
    const double r2 = RadiusOf(*circleB);
    // The first circle counts as the smaller one on equal radii.
    const bool firstSmaller = r1 <= r2;
    const TPoint small = firstSmaller ? circleA->center : circleB->center;
    const TPoint large = firstSmaller ? circleB->center : circleA->center;
    const double rs = std::min(r1, r2);
    const double rl = std::max(r1, r2);
    const double difference = std::fabs(r1 - r2);

    std::vector<std::unique_ptr<MShape>> lines;
    if (MTool::CompareDistance(small, large, difference) == 0) {
        // Touching from inside: the one tangent at the touching point.
        const double a = MTool::VectorAngle(large, small);
        // The touching point lies on the larger circle, in the direction of the smaller centre;
        // the tangent runs rl to either side of it.
        lines.push_back(SegmentAcross(shapeCanvas, MTool::PolarPoint(large, rl, a), rl, a));
        return lines;
    }
    // t is the tangents' tilt against the centre line, with sin t = (rl - rs) / d. Both ends use
    // the same contact angle, so their radii are parallel. Example: equal radii 5 at d = 20 give t
    // = 0, with contacts at a + 90 and a - 90: two lines parallel to the centre line, 5 to either
    // side.
    const double t = AsinDegrees(difference / MTool::Distance(small, large));
    const double a = MTool::VectorAngle(small, large);
    for (const double contact : {a + t + 90, a - t - 90})
        lines.push_back(NewLine(shapeCanvas, MTool::PolarPoint(small, rs, contact),
                                MTool::PolarPoint(large, rl, contact)));
    return lines;
}

std::vector<std::unique_ptr<MShape>> MCircleCircle::MakeInnerTangents(TCanvas* shapeCanvas) const
{
    const TPoint c1 = circleA->center;
    const TPoint c2 = circleB->center;
    const double r1 = RadiusOf(*circleA);
    const double r2 = RadiusOf(*circleB);
    const double rl = std::max(r1, r2);
    const double sum = r1 + r2;

    std::vector<std::unique_ptr<MShape>> lines;
    if (MTool::CompareDistance(c1, c2, sum) == 0) {
        // Touching from outside: the one tangent at the touching point.
        const double a = MTool::VectorAngle(c1, c2);
        // The touching point lies r1 from the first centre, towards the second; the tangent runs
        // rl to either side of it.
        lines.push_back(SegmentAcross(shapeCanvas, MTool::PolarPoint(c1, r1, a), rl, a));
        return lines;
    }
    const bool firstSmaller = r1 <= r2;
    const TPoint small = firstSmaller ? c1 : c2;
    const TPoint large = firstSmaller ? c2 : c1;
    const double rs = std::min(r1, r2);
    // Here sin t = (r1 + r2) / d, and the end on the larger circle sits at the opposite angle, so
    // each tangent crosses the centre line. Example: radii 3 and 3 at d = 12 give t = 30. The
    // contacts are a + 60 and a - 60 on the smaller circle, and a + 240 and a + 120 on the larger.
    const double t = AsinDegrees(sum / MTool::Distance(c1, c2));
    const double a = MTool::VectorAngle(small, large);
    for (const double contact : {a - t + 90, a + t - 90})
        lines.push_back(NewLine(shapeCanvas, MTool::PolarPoint(small, rs, contact),
                                MTool::PolarPoint(large, rl, contact + 180)));
    return lines;
}

std::vector<std::unique_ptr<MShape>> MCircleCircle::MakeCommonChord(TCanvas* shapeCanvas) const
{
    std::vector<std::unique_ptr<MShape>> lines;
    const TPoint c1 = circleA->center;
    const TPoint c2 = circleB->center;
    const double r1 = RadiusOf(*circleA);
    const double r2 = RadiusOf(*circleB);
    const double d = MTool::Distance(c1, c2);
    // halfChord / r1 below needs r1 above 0, and concentric circles share no chord.
    if (r1 == 0 || d == 0)
        return lines;
    const double halfChord = ChordLength(*circleA, *circleB) * 0.5;
    // Distance from the first centre to the chord's midpoint (a ratio that
    // rounding has carried past 1 counts as 1).
    const double toMiddle = r1 * std::cos(std::asin(std::min(halfChord / r1, 1.0)));
    const double a = MTool::VectorAngle(c1, c2);
    // The midpoint lies towards the second centre, unless the first centre
    // lies inside the second circle beyond the chord (r2² > d² + r1²): then
    // it lies behind the first centre, where the circles cross.
    const double dx = double(c2.x) - c1.x;
    const double dy = double(c2.y) - c1.y;
    const bool behind = r2 * r2 > dx * dx + dy * dy + r1 * r1;
    const TPoint middle = MTool::PolarPoint(c1, toMiddle, behind ? a + 180 : a);
    // The chord lies at right angles to the centre line, halfChord to either side of its midpoint.
    lines.push_back(SegmentAcross(shapeCanvas, middle, halfChord, a));
    return lines;
}
