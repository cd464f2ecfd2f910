/*
 * Tests the three-click arc shape on the shared test canvas. They cover building it from clicks or
 * from Create, its measured results in pixels and in a calibrated unit, and which half of the
 * circle it draws. They also cover its record round trip, hit testing, reshaping by ends and
 * handles, moving, rectangle containment, derived shapes, the magnifier and coordinates that
 * saturate. Every test gets a fresh fixture with the lower arc. Halves repaints the image before
 * reading pixels, so earlier drawings don't leak into what it reports. A sampling helper at the
 * end checks that label boxes keep clear of the radius arrow.
 */
#include "ShapeTestSupport.h"

#include "shapes/MArc.h"
#include "shapes/MData.h"

#include <array>
#include <climits>
#include <utility>

namespace {

// On the circle of radius 25 around (60, 60): the ends at 36.87 and 143.13
// degrees, a point at 126.87 degrees between them (on the lower part) and one
// at 270 degrees (the top, on the upper part).
constexpr TPoint kFirst{80, 75};
// From the centre this point lies at (-15, 20), and 15² + 20² = 625 = 25², so it is on the circle.
// Screen y grows downward, so it sits below the centre.
constexpr TPoint kLower{45, 80};
// Straight up from the centre by the radius 25; it is also where the top handle lands.
constexpr TPoint kTop{60, 35};
constexpr TPoint kLast{40, 75};

// The arc member is rebuilt for each test, so edits made in one test never reach another.
class MArcTest : public ShapeFixture {
protected:
    // The lower arc: clockwise, by growing angle from the first end to the last.
    std::unique_ptr<MArc> arc = MArc::Create(&canvas, kFirst, kLower, kLast);

    // Whether the outline passes the bottom (60, 85) and the top (60, 35),
    // drawn without labels or handles.
    std::string Halves(MArc& shape)
    {
        // Clears the image so the two pixels read below come from this Draw alone.
        image.fill(ToQRgb(kBackground));
        shape.selected = false;
        shape.marked = false;
        shape.Draw(DRAW_NORMAL);
        // The string holds the bottom's code first and the top's second, so one comparison checks
        // which half was drawn.
        return std::string{At(60, 85), At(60, 35)};
    }
};

TEST_F(MArcTest, ThreeClicksMakeTheArcThroughTheSecondClick)
{
    MArc fresh(&canvas);
    EXPECT_EQ(fresh.GetKind(), KIND_ARC);
    Click(fresh, kFirst);
    Click(fresh, kLower);
    // Two clicks leave the shape unfinished; only the third click completes it.
    EXPECT_EQ(fresh.state, STATE_CREATING);
    Click(fresh, kLast);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    // The circle through the three clicks: kFirst (80, 75) lies at (20, 15) from (60, 60), which
    // is 25 away, as do the other two.
    EXPECT_EQ(fresh.centre, (TPoint{60, 60}));
    // The bounding square is the centre plus or minus the radius: 60 ± 25 gives 35 and 85.
    EXPECT_EQ(fresh.circleRect, (TRect{35, 35, 85, 85}));
    EXPECT_EQ(fresh.handleTop, (TPoint{60, 35}));
    EXPECT_EQ(fresh.handleLeft, (TPoint{35, 60}));
    EXPECT_EQ(fresh.handleBottom, (TPoint{60, 85}));
    EXPECT_EQ(fresh.handleRight, (TPoint{85, 60}));
    EXPECT_TRUE(fresh.clockwise);
    // The sweep between the ends: 143.1301 − 36.8699 = 106.2602 degrees.
    EXPECT_NEAR(fresh.arcAngle, 106.2602, 1e-4);
    // The middle angle (36.87 + 143.13) / 2 = 90 points down on screen, so it gives (60, 60 + 25).
    EXPECT_EQ(fresh.anchor, (TPoint{60, 85})) << "the middle of the arc";
    EXPECT_EQ(fresh.GetCenter(), fresh.anchor);

    // Passing through the top picks the complementary arc: 360 − 106.2602 = 253.7398, and its
    // middle is straight up.
    auto upper = MArc::Create(&canvas, kFirst, kTop, kLast);
    EXPECT_FALSE(upper->clockwise);
    EXPECT_NEAR(upper->arcAngle, 253.7398, 1e-4);
    EXPECT_EQ(upper->anchor, (TPoint{60, 35}));
}

TEST_F(MArcTest, ResultsInPixelsAndMillimetres)
{
    // The chord from (80, 75) to (40, 75) is 40. Both ends sit at y 75, 15 below the centre. The
    // arc length is 25 × 106.2602 × π / 180 ≈ 46.3648.
    EXPECT_EQ(arc->GetResults(), (std::vector<MItem>{{"Arc", "A1"},
                                                    {"Arc Angle", "106°15′36″"},
                                                    {"Radius", "25 px"},
                                                    {"Distance of center to chord", "15 px"},
                                                    {"Chord", "40 px"},
                                                    {"Arc", "46.3648 px"}}));
    arc->Draw(DRAW_NORMAL);
    // The label texts are filled in by Draw, not when the shape is built.
    EXPECT_EQ(arc->label1, "25");
    EXPECT_EQ(arc->label2, "106°15′36″");

    // At 0.5 mm a pixel every length halves: 25 → 12.5, 15 → 7.5, 40 → 20 and 46.3648 → 23.1824.
    Calibrate(0.5, "mm");
    const auto& results = arc->GetResults();
    EXPECT_EQ(results[1].value, "106°15′36″") << "angles are not calibrated";
    EXPECT_EQ(results[2].value, "12.5 mm");
    EXPECT_EQ(results[3].value, "7.5 mm");
    EXPECT_EQ(results[4].value, "20 mm");
    EXPECT_EQ(results[5].value, "23.1824 mm");
}

TEST_F(MArcTest, AHalfCircleThroughItsCentre)
{
    // Opposite ends make the chord a diameter (50), the centre distance 0 and the arc π × 25.
    auto half = MArc::Create(&canvas, {85, 60}, {60, 85}, {35, 60});
    const auto& results = half->GetResults();
    EXPECT_EQ(results[1].value, "180°0′0″");
    EXPECT_EQ(results[3].value, "0 px") << "the chord passes through the centre";
    EXPECT_EQ(results[4].value, "50 px");
    EXPECT_EQ(results[5].value, "78.5398 px") << "pi R";
}

TEST_F(MArcTest, RunsCounterClockwiseOnScreenFromItsStartRadial)
{
    // Clockwise by angle from the first end: drawn from the last end
    // counter-clockwise on screen, through the bottom.
    EXPECT_EQ(Halves(*arc), "n.");
    // (75, 80) lies at (15, 20) from the centre, on the lower part of the circle.
    EXPECT_EQ(At(75, 80), 'n');
    // (75, 40) is the mirror point at (15, -20), on the undrawn upper part.
    EXPECT_EQ(At(75, 40), '.');
    auto upper = MArc::Create(&canvas, kFirst, kTop, kLast);
    EXPECT_EQ(Halves(*upper), ".n");
    EXPECT_EQ(At(75, 40), 'n');
    // The plus mark is drawn at the centre whichever half is chosen.
    EXPECT_EQ(At(60, 60), 'b') << "plus mark at the centre";
}

TEST_F(MArcTest, ClockwiseArcSurvivesABlankRecordAndRoundTripsThroughAFullOne)
{
    MData blank;
    ASSERT_TRUE(arc->ToData(blank, true));
    EXPECT_EQ(blank.point.GetCaption(), "Circle Center");
    EXPECT_EQ(blank.length[0].GetCaption(), "Radius");
    EXPECT_EQ(blank.angle[0].GetCaption(), "Begin Angle");
    EXPECT_EQ(blank.angle[1].GetCaption(), "End Angle");
    // A blank record gets its captions filled, but the End Angle is written as 0.
    EXPECT_EQ(blank.angle[1].GetText(), "0");
    // Loading the blank record is refused, and the shape keeps its sweep, its side and its pixels.
    EXPECT_FALSE(arc->FromData(blank));
    EXPECT_NEAR(arc->arcAngle, 106.2602, 1e-4);
    EXPECT_EQ(Halves(*arc), "n.") << "still the lower arc, not its complement";
    // Recomputing from the stored points agrees with the kept value.
    EXPECT_NEAR(arc->ComputeArcAngle(), 106.2602, 1e-4);

    // The full record describes it counter-clockwise: from the last end to
    // the first, with the angles turned for the operator.
    MData data;
    // The record measures y upward from the image bottom, so the centre y 60 becomes 100 − 60 =
    // 40.
    data.SetImageHeight(100);
    ASSERT_TRUE(arc->ToData(data, false));
    EXPECT_EQ(data.point.GetTextY(), "40");
    EXPECT_EQ(data.length[0].GetText(), "25");
    // Screen angles turn into operator angles as 360 − a. The last end's 143.13 becomes 216.87 and
    // is the begin angle; the first end's 36.87 becomes 323.13 and is the end angle.
    EXPECT_EQ(data.angle[0].GetText(), "216.87");
    EXPECT_EQ(data.angle[1].GetText(), "323.13");
    // Rebuilding from the record swaps the ends and flips the direction flag, yet the sweep, the
    // anchor and the drawn half stay the same.
    EXPECT_TRUE(arc->ReadData(data));
    EXPECT_EQ(arc->p1, kLast);
    EXPECT_EQ(arc->p2, kFirst);
    EXPECT_FALSE(arc->clockwise);
    EXPECT_NEAR(arc->arcAngle, 106.2602, 1e-4);
    EXPECT_EQ(arc->anchor, (TPoint{60, 85}));
    EXPECT_EQ(Halves(*arc), "n.") << "the same arc";
}

TEST_F(MArcTest, EditedRecordBuildsTheArcFromBeginToEndAngle)
{
    auto upper = MArc::Create(&canvas, kFirst, kTop, kLast);
    MData data;
    ASSERT_TRUE(upper->ToData(data, false));
    // The upper arc is written with the begin and end angles the other way round from the lower
    // arc.
    EXPECT_EQ(data.angle[0].GetText(), "323.13");
    EXPECT_EQ(data.angle[1].GetText(), "216.87");
    data.angle[0].SetText("0");
    data.angle[1].SetText("90");
    data.length[0].SetText("20");
    // Rebuilt about the kept centre (60, 60) with radius 20: 0 degrees goes right to (80, 60) and
    // 90 goes up to (60, 40).
    EXPECT_TRUE(upper->FromData(data));
    EXPECT_EQ(upper->p1, (TPoint{80, 60}));
    EXPECT_EQ(upper->p2, (TPoint{60, 40})) << "90 degrees for the operator is up";
    EXPECT_EQ(upper->circleRect, (TRect{40, 40, 80, 80}));
    EXPECT_NEAR(upper->arcAngle, 90.0, 1e-9);
    // The middle at 45 degrees up-right: 60 + 20 × cos 45° ≈ 74.14 and 60 − 14.14 ≈ 45.86 round to
    // (74, 46).
    EXPECT_EQ(upper->anchor, (TPoint{74, 46})) << "the upper right quarter";
}

TEST_F(MArcTest, HitTestFindsEndsAndHandlesThenTheArcItself)
{
    const struct {
        // Each case gives the pointer position, the expected hit kind and the point that should be
        // grabbed. A pointer 3 pixels off an end or handle on both axes grabs it, while (84, 79),
        // 4 off, misses.
        int x, y, hit;
        TPoint grab;
    } cases[] = {
        {83, 78, HIT_POINT, kFirst},   {37, 72, HIT_POINT, kLast},    {63, 32, HIT_POINT, {60, 35}},
        {57, 88, HIT_POINT, {60, 85}}, {32, 63, HIT_POINT, {35, 60}}, {88, 57, HIT_POINT, {85, 60}},
        {84, 79, HIT_NONE, {}},        {75, 80, HIT_BODY, {}},        {45, 80, HIT_BODY, {}},
        {75, 40, HIT_NONE, {}},        {45, 40, HIT_NONE, {}},        {77, 84, HIT_NONE, {}},
    };
    for (const auto& c : cases) {
        // Resetting first lets a miss, which grabs nothing, read as the default point.
        arc->grabPoint = {};
        EXPECT_EQ(arc->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(arc->grabPoint, c.grab) << c.x << "," << c.y;
    }
    auto upper = MArc::Create(&canvas, kFirst, kTop, kLast);
    // On the upper arc the body test reverses: the top half is hit and the bottom half is not.
    EXPECT_EQ(upper->HitTest(75, 40), HIT_BODY);
    EXPECT_EQ(upper->HitTest(75, 80), HIT_NONE);

    // Label 1 "25" at the midpoint of centre and anchor, (60, 73).
    EXPECT_EQ(arc->HitTest(66, 76), HIT_NONE);
    // Label boxes exist only after a Draw has placed them, so the same point misses before it and
    // hits after.
    arc->Draw(DRAW_NORMAL);
    EXPECT_EQ(arc->HitTest(66, 76), HIT_LABEL);
}

TEST_F(MArcTest, AnEndSlidesAlongTheCircle)
{
    arc->MouseDown(Qt::LeftButton, Qt::NoModifier, kFirst.x, kFirst.y);
    EXPECT_EQ(arc->GetCursor(EDIT_RESHAPE), crCross);
    // The pointer (95, 60) lies due right of the centre, so it snaps onto the circle at 60 + 25 =
    // 85.
    arc->MouseMove(Qt::NoModifier, 95, 60);
    EXPECT_EQ(arc->middle, (TPoint{85, 60})) << "the preview end, snapped";
    EXPECT_EQ(At(88, 57), 'a') << "cross at the snapped end";
    // The end itself moves only on release; the move just previews it.
    EXPECT_EQ(arc->p1, kFirst);
    EXPECT_EQ(arc->MouseUp(Qt::LeftButton, Qt::NoModifier, 95, 60), (TPoint{85, 60}));
    EXPECT_EQ(arc->p1, (TPoint{85, 60}));
    EXPECT_EQ(arc->circleRect, (TRect{35, 35, 85, 85}));
    // With the first end at 0 degrees the sweep becomes 143.1301 − 0.
    EXPECT_NEAR(arc->arcAngle, 143.1301, 1e-4);
}

TEST_F(MArcTest, AHandleResizesTheCircleAboutTheOppositeSide)
{
    arc->MouseDown(Qt::LeftButton, Qt::NoModifier, 60, 35);
    EXPECT_EQ(arc->GetCursor(EDIT_RESHAPE), crSizeNS);
    arc->MouseMove(Qt::NoModifier, 60, 42);
    // The preview puts the top at the pointer, 42, and brings the sides in by 3. On release the
    // half of 7 rounds to 4, so the top moves 8 to 43 and each side moves 4, keeping the square 42
    // × 42.
    EXPECT_EQ(arc->previewRect, (TRect{38, 42, 82, 85}));
    EXPECT_EQ(arc->previewPoint, (TPoint{60, 42}));
    EXPECT_EQ(At(60, 42), 'b') << "cross at the dragged handle";
    EXPECT_EQ(arc->MouseUp(Qt::LeftButton, Qt::NoModifier, 60, 42), (TPoint{60, 43}))
        << "the top moves by twice the rounded half of 7";
    EXPECT_EQ(arc->circleRect, (TRect{39, 43, 81, 85})) << "the bottom stays";
    EXPECT_EQ(arc->centre, (TPoint{60, 64}));
    EXPECT_EQ(arc->handleLeft, (TPoint{39, 64}));
    // The ends keep their directions (0.8, 0.6) and (-0.8, 0.6) at radius 21 about (60, 64):
    // (76.8, 76.6) rounds to (77, 77) and (43.2, 76.6) to (43, 77).
    EXPECT_EQ(arc->p1, (TPoint{77, 77})) << "the ends keep their direction";
    EXPECT_EQ(arc->p2, (TPoint{43, 77}));
    EXPECT_TRUE(arc->clockwise);

    // The right handle now sits at (81, 64), the new square's right side at the centre's height.
    ASSERT_EQ(arc->HitTest(81, 64), HIT_POINT);
    EXPECT_EQ(arc->GetCursor(HIT_POINT), crSizeWE);
    EXPECT_EQ(arc->GetCursor(HIT_BODY), crSizeAll);
}

TEST_F(MArcTest, EveryHandleAndEndReshapes)
{
    // The square (35, 35, 85, 85): a side moves by twice the rounded half of
    // the drag and the sides next to it by the half; an end snaps onto the circle.
    const struct {
        TPoint from, to;
        TRect square;
        TPoint moved;
    } cases[] = {
        {{60, 35}, {60, 42}, {39, 43, 81, 85}, {60, 43}},
        {{60, 85}, {60, 92}, {31, 35, 89, 93}, {60, 93}},
        {{35, 60}, {28, 60}, {27, 31, 85, 89}, {27, 60}},
        {{85, 60}, {90, 60}, {35, 32, 91, 88}, {91, 60}},
        {kFirst, {95, 60}, {35, 35, 85, 85}, {85, 60}},
        {kLast, {20, 60}, {35, 35, 85, 85}, {35, 60}},
    };
    // In the right-handle case the drag is 5, whose half 2.5 rounds to 3: the right side goes 85 →
    // 91 and the top and bottom move 3 each, to 32 and 88.
    for (const auto& c : cases) {
        auto shape = MArc::Create(&canvas, kFirst, kLower, kLast);
        shape->MouseDown(Qt::LeftButton, Qt::NoModifier, c.from.x, c.from.y);
        ASSERT_EQ(shape->GetEditState(), EDIT_RESHAPE) << c.from;
        shape->MouseMove(Qt::NoModifier, c.to.x, c.to.y);
        EXPECT_EQ(shape->MouseUp(Qt::LeftButton, Qt::NoModifier, c.to.x, c.to.y), c.moved) << c.from;
        EXPECT_EQ(shape->circleRect, c.square) << c.from;
        // The centre must always be the rounded midpoint of the new square.
        EXPECT_EQ(shape->centre, (TPoint{MShape::RoundedMidpoint(c.square.left, c.square.right),
                                         MShape::RoundedMidpoint(c.square.top, c.square.bottom)}))
            << c.from;
        EXPECT_TRUE(shape->clockwise) << "the same side of the circle";
    }
}

// When the three clicks lie on one line, the last click is pushed 2 pixels off that line so a
// circle still exists.
TEST_F(MArcTest, ThreeCollinearClicksNeverFail)
{
    const struct {
        TPoint a, b, c, nudged;
    } cases[] = {
        {{20, 20}, {20, 40}, {20, 60}, {22, 60}}, // the first two share an x: along x
        {{20, 20}, {40, 20}, {60, 20}, {60, 22}}, // else along y
        {{20, 20}, {20, 20}, {22, 20}, {22, 22}}, // the second on the first moves right
    };
    for (const auto& c : cases) {
        auto shape = MArc::Create(&canvas, c.a, c.b, c.c);
        // In the third case the middle first moves right to (21, 20). It then shares a y with the
        // first click, so the last click is pushed along y.
        EXPECT_EQ(shape->p2, c.nudged) << c.c;
        EXPECT_EQ(shape->state, STATE_CREATED);
        EXPECT_GT(shape->circleRect.Width(), 0) << c.c;
    }
    auto onFirst = MArc::Create(&canvas, {20, 20}, {20, 20}, {50, 50});
    EXPECT_EQ(onFirst->middle, (TPoint{21, 20}));
}

TEST_F(MArcTest, RubberBandsWhileCreating)
{
    MArc fresh(&canvas);
    Click(fresh, kFirst);
    // With one click placed, the pointer becomes the preview middle and a rubber line joins it to
    // the first click.
    fresh.MouseMove(Qt::NoModifier, 80, 55);
    EXPECT_EQ(fresh.middle, (TPoint{80, 55}));
    EXPECT_EQ(Column(80, 55, 60), "ddd...") << "a dotted rubber line";
    EXPECT_EQ(At(80, 75), 'b') << "cross at the first click";

    Click(fresh, kLower);
    image.fill(ToQRgb(kBackground));
    // After two clicks the move previews the full circle through all three points, centred on (60,
    // 60).
    fresh.MouseMove(Qt::NoModifier, kLast.x, kLast.y);
    EXPECT_EQ(fresh.centre, (TPoint{60, 60}));
    EXPECT_EQ(At(60, 60), 'b') << "plus mark at the centre";
    EXPECT_EQ(At(45, 80), 'b') << "cross at the second click";
    EXPECT_GT(Count(kDesign), 60) << "the whole circle, dotted";
    EXPECT_EQ(fresh.state, STATE_CREATING);
}

TEST_F(MArcTest, DragDrawingTakesEachReleaseAsAClick)
{
    // With drag drawing on, the release counts as the second click and the next press as the
    // third.
    param->SetBool(OPT_DRAG_DRAW, true, false);
    MArc fresh(&canvas);
    fresh.MouseDown(Qt::LeftButton, Qt::NoModifier, kFirst.x, kFirst.y);
    fresh.MouseUp(Qt::LeftButton, Qt::NoModifier, kLower.x, kLower.y);
    fresh.MouseDown(Qt::LeftButton, Qt::NoModifier, kLast.x, kLast.y);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    EXPECT_TRUE(fresh.clockwise);
}

TEST_F(MArcTest, HighlightShowsTheWholeCircleAndAllHandles)
{
    arc->marked = false;
    arc->Draw(DRAW_ACTIVE);
    // The active drawing shows every handle, even the top one that is off the lower arc.
    EXPECT_EQ(At(60, 35), 'b') << "handle on the upper part of the circle";
    EXPECT_EQ(At(57, 32), 'a');
    EXPECT_EQ(At(77, 72), 'a') << "cross at the first end";
    EXPECT_EQ(At(37, 72), 'a') << "cross at the last end";
    EXPECT_GT(Count(kActive), 0);
    EXPECT_EQ(At(60, 60), 'b');
}

TEST_F(MArcTest, LabelsHangOnTheRadiusToTheArcsMiddle)
{
    arc->selected = false;
    arc->Draw(DRAW_NORMAL);
    // Label 1 sits at the midpoint of centre (60, 60) and anchor (60, 85): 72.5 rounds to 73, and
    // the line fills rows 61 to 72.
    EXPECT_EQ(Column(60, 61, 72), std::string(12, 'm')) << "radius line down to label 1";
    EXPECT_EQ(arc->GetLabelPos(1), (TPoint{60, 73}));
    EXPECT_EQ(arc->GetLabelPos(2), (TPoint{60, 85}));
    EXPECT_GT(Count(kMarkFont), 0);
}

TEST_F(MArcTest, MovingCarriesEveryPoint)
{
    // Grabbing the body at (75, 80) and dropping at (80, 70) moves every stored point by (5, -10).
    Drag(*arc, {75, 80}, {80, 70});
    EXPECT_EQ(arc->centre, (TPoint{65, 50}));
    EXPECT_EQ(arc->p1, (TPoint{85, 65}));
    EXPECT_EQ(arc->p2, (TPoint{45, 65}));
    EXPECT_EQ(arc->anchor, (TPoint{65, 75}));
    EXPECT_EQ(arc->circleRect, (TRect{40, 25, 90, 75}));
    EXPECT_EQ(arc->handleTop, (TPoint{65, 25}));
}

TEST_F(MArcTest, InRectTakesTheExtremePointsTheArcPasses)
{
    // The bounds are the ends' x of 40 and 80, their y of 75 and the bottom 85 that the arc
    // passes. Shrinking any side by one pixel excludes the arc.
    EXPECT_TRUE(arc->InRect(40, 75, 80, 85)) << "the ends and the bottom";
    EXPECT_FALSE(arc->InRect(41, 75, 80, 85));
    EXPECT_FALSE(arc->InRect(40, 75, 80, 84));

    auto upper = MArc::Create(&canvas, kFirst, kTop, kLast);
    // The upper arc passes the left, top and right extremes, so those sides reach the full square
    // while the bottom stays at the ends' 75.
    EXPECT_TRUE(upper->InRect(35, 35, 85, 75)) << "through the left, the top and the right";
    EXPECT_FALSE(upper->InRect(35, 36, 85, 75));
    EXPECT_FALSE(upper->InRect(35, 35, 84, 75));
}

TEST_F(MArcTest, DerivesItsCentreAndItsChord)
{
    EXPECT_EQ(arc->DeriveCaptions(), (std::vector<std::string>{"Create Circle Center", "Create Chord"}));
    auto centre = arc->DeriveShapes(&canvas, 1);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(centre[0]->GetKind(), KIND_POINT);
    EXPECT_EQ(centre[0]->p1, (TPoint{60, 60}));
    auto chord = arc->DeriveShapes(&canvas, 2);
    ASSERT_EQ(chord.size(), 1u);
    EXPECT_EQ(chord[0]->GetKind(), KIND_LINE);
    EXPECT_EQ(chord[0]->p1, kFirst);
    EXPECT_EQ(chord[0]->p2, kLast);
    EXPECT_TRUE(arc->DeriveShapes(&canvas, 3).empty());

    // When the ends coincide the chord has no length, so only the centre is offered.
    arc->p2 = arc->p1;
    EXPECT_EQ(arc->DeriveCaptions(), std::vector<std::string>{"Create Circle Center"});
    EXPECT_TRUE(arc->DeriveShapes(&canvas, 2).empty());
}

TEST_F(MArcTest, MagnifierShowsTheArc)
{
    QImage zoomImage(300, 300, QImage::Format_RGB32);
    zoomImage.fill(ToQRgb(kBackground));
    TCanvas zoomCanvas(&zoomImage);
    // After this, drawing on the main canvas also paints into the 300 × 300 magnifier image, as
    // the pixels read below show.
    MShape::SetZoomCanvas(&zoomCanvas);
    arc->selected = false;
    arc->marked = false;
    arc->Draw(DRAW_NORMAL);
    // The bottom (60, 85) is (181, 256) in the magnifier; the top (60, 35),
    // (181, 106), is not on the arc.
    EXPECT_EQ(zoomImage.pixel(181, 256), ToQRgb(kNormal));
    EXPECT_EQ(zoomImage.pixel(181, 106), ToQRgb(kBackground));
}

TEST_F(MArcTest, CoordinatesFarOutsideThePictureSaturate)
{
    MData data;
    ASSERT_TRUE(arc->ToData(data, false));
    data.length[0].SetText("1e12");
    const TRect before = arc->circleRect;
    // FromData refuses the radius, and the comparison that follows checks that the square is
    // untouched.
    EXPECT_FALSE(arc->FromData(data)) << "a typed radius beyond reach is refused";
    EXPECT_EQ(arc->circleRect, before);
    // Rebuilt all the same, the coordinates saturate.
    EXPECT_TRUE(arc->ReadData(data));
    // ReadData goes ahead anyway, so each side clamps to the limits of int.
    EXPECT_EQ(arc->circleRect, (TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    // These calls assert nothing; the test only needs them to finish on saturated coordinates.
    arc->Draw(DRAW_ACTIVE);
    arc->GetResults();
    arc->HitTest(60, 60);
    arc->InRect(0, 0, 100, 100);
    Drag(*arc, arc->handleTop, {INT_MAX, INT_MAX});
    arc->Move(INT_MIN, INT_MIN);
    arc->Draw(DRAW_NORMAL);

    // Ends at the corners of the int range.
    auto far = MArc::Create(&canvas, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN});
    far->Draw(DRAW_ACTIVE);
    far->GetResults();
}

} // namespace

namespace {

// Whether a text box's inside (its edge rows and columns left out) holds a
// point of the radius line or of the arrowhead at its tip.
bool CoversRadiusArrow(const TRect& box, TPoint centre, TPoint tip)
{
    // Walks the radius from centre to tip in quarter-pixel steps and, near the tip, across the
    // arrowhead in half-pixel steps.
    const double length = MTool::Distance(centre, tip);
    const double ux = (tip.x - centre.x) / length;
    const double uy = (tip.y - centre.y) / length;
    for (double t = 0; t <= length; t += 0.25) {
        // The arrowhead: 8 pixels long, from its tip to 2 to each side.
        const double halfWidth = length - t <= 8 ? (length - t) / 4 : 0;
        for (double w = -halfWidth; w <= halfWidth; w += 0.5) {
            // (-uy, ux) is the unit vector perpendicular to the radius, so w offsets each sample
            // sideways.
            const double x = centre.x + t * ux - w * uy;
            const double y = centre.y + t * uy + w * ux;
            // The strict bounds and the ±1 leave out the box's edge rows and columns.
            if (x > box.left + 1 && x < box.right - 1 && y > box.top + 1 && y < box.bottom - 1)
                return true;
        }
    }
    return false;
}

TEST_F(MArcTest, LabelsKeepOffTheRadiusLineAndItsArrowhead)
{
    // Quarter arcs of radius 20 whose middles lie up-left, up-right,
    // down-left and down-right of their centres: the arrow points that way.
    // Each lies where its labels have room in the picture.
    const auto quarterArc = [](TPoint centre, int sx, int sy) {
        // The ends lie 20 along each axis, and the middle point at (14, 14) points the arc's
        // middle along (sx, sy).
        return std::array<TPoint, 3>{TPoint{centre.x + 20 * sx, centre.y}, TPoint{centre.x + 14 * sx, centre.y + 14 * sy},
                                     TPoint{centre.x, centre.y + 20 * sy}};
    };
    const std::pair<const char*, std::array<TPoint, 3>> arcs[] = {
        {"up-left", quarterArc({100, 100}, -1, -1)}, {"up-right", quarterArc({60, 100}, 1, -1)},
        {"down-left", quarterArc({100, 60}, -1, 1)}, {"down-right", quarterArc({60, 60}, 1, 1)}};
    for (const auto& [pointing, points] : arcs) {
        SCOPED_TRACE(pointing);
        auto quarter = MArc::Create(&canvas, points[0], points[1], points[2]);
        quarter->Draw(DRAW_NORMAL); // gives the labels their texts
        ASSERT_FALSE(quarter->label1.empty());
        ASSERT_FALSE(quarter->label2.empty());
        for (const int index : {1, 2})
            EXPECT_FALSE(CoversRadiusArrow(quarter->LabelRect(index, &canvas), quarter->centre, quarter->anchor))
                << "label " << index;
        // Nor does the angle cover the name, up and left of the tip.
        const TRect angle = quarter->LabelRect(2, &canvas);
        // The name box is placed at 15 up and 15 left of the tip.
        const TRect name = MTool::GetInstance()->TextRect(quarter->anchor.x - 15, quarter->anchor.y - 15, "A1");
        // Two boxes overlap only if their open intervals intersect on both axes, so boxes that
        // merely touch pass.
        EXPECT_FALSE(angle.left < name.right && name.left < angle.right && angle.top < name.bottom &&
                     name.top < angle.bottom);
    }
}

} // namespace
