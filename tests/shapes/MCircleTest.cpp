/*
 * Tests the circle tool in both of its creation modes, the two-click square and the three-point
 * circle (MCircleTriple), on the shared shape fixture, which draws onto an image and lets each
 * test read back pixels, rows, columns and colour counts. A test either builds a shape with
 * simulated clicks, moves and drags, or starts from a finished circle made by Create, and then
 * checks its bounds and the five points derived from them. Those points are the centre and the
 * top, left, bottom and right handles. Other tests cover hit testing, cursors, drawing, result
 * texts and the data-record round trip. Calibration set through the fixture switches results and
 * typed records from pixels to the calibrated unit.
 */
#include "ShapeTestSupport.h"

#include "shapes/MCircle.h"
#include "shapes/MData.h"

#include <climits>

namespace {

// gtest builds a new fixture for every test, so a test that edits, drags or redraws circle leaves
// nothing behind for the next one.
class MCircleTest : public ShapeFixture {
protected:
    // A finished circle of diameter 40 around (60, 60).
    std::unique_ptr<MCircle> circle = MCircle::Create(&canvas, {40, 40, 80, 80});

    // Keeps only the value of each result, in GetResults order, so tests can compare numbers
    // without restating the captions "Circle", "Radius" and the rest.
    static std::vector<std::string> Values(MShape& shape)
    {
        std::vector<std::string> values;
        for (const MItem& item : shape.GetResults())
            values.push_back(item.value);
        return values;
    }
};

// The first click starts creation and the second finishes it with a square anchored at the first
// click and extended toward the second.
TEST_F(MCircleTest, TwoClicksGrowASquareTowardTheMouse)
{
    MCircle fresh(&canvas);
    EXPECT_EQ(fresh.GetKind(), KIND_CIRCLE);
    Click(fresh, 10, 10);
    EXPECT_EQ(fresh.state, STATE_CREATING);
    Click(fresh, 40, 25);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    EXPECT_EQ(fresh.GetEditState(), EDIT_IDLE);
    // The mouse moved 30 across but only 15 down, and the square's side is 15.
    EXPECT_EQ(fresh.bounds, (TRect{10, 10, 25, 25}));
    // The centre is (10 + 25) / 2 = 17.5 rounded up to 18, while the handles use 17, so centre and
    // handles can differ by one on an odd side.
    EXPECT_EQ(fresh.center, (TPoint{18, 18})) << "rounded midpoint";
    EXPECT_EQ(fresh.top, (TPoint{17, 10})) << "truncated midpoint";
    EXPECT_EQ(fresh.left, (TPoint{10, 17}));
    EXPECT_EQ(fresh.bottom, (TPoint{17, 25}));
    EXPECT_EQ(fresh.right, (TPoint{25, 17}));

    MCircle lowerLeft(&canvas);
    Click(lowerLeft, 40, 40);
    Click(lowerLeft, 10, 70);
    // From (40, 40) to (10, 70) the square grows left and down by 30, and the stored box is
    // reordered so left < right and top < bottom.
    EXPECT_EQ(lowerLeft.bounds, (TRect{10, 40, 40, 70})) << "normalized at the second click";
    EXPECT_EQ(lowerLeft.center, (TPoint{25, 55}));
}

TEST_F(MCircleTest, ResultsOfASmallCircleInPixelsAndMillimetres)
{
    MCircle fresh(&canvas);
    Click(fresh, 10, 10);
    Click(fresh, 40, 25);
    // The radius 8 is 7.5 rounded, but the perimeter is pi times 15 and the area is pi times 7.5
    // squared, so only the radius row is rounded.
    EXPECT_EQ(fresh.GetResults(), (std::vector<MItem>{{"Circle", "C1"},
                                                      {"Radius", "8 px"},
                                                      {"Diameter", "15 px"},
                                                      {"Perimeter", "47.1239 px"},
                                                      {"Area", "176.7146 px*px"}}));
    fresh.Draw(DRAW_NORMAL);
    EXPECT_EQ(fresh.label1, "15");
    EXPECT_TRUE(fresh.label2.empty());

    // At 0.5 mm per pixel every length halves and the area quarters: 176.7146 times 0.25 gives
    // 44.1786.
    Calibrate(0.5, "mm");
    // The radius shows 8 times 0.5 = 4, not 7.5 times 0.5 = 3.75.
    EXPECT_EQ(Values(fresh), (std::vector<std::string>{"C1", "4 mm", "7.5 mm", "23.5619 mm", "44.1786 mm*mm"}))
        << "the radius is rounded in pixels before it is calibrated";
    fresh.Draw(DRAW_NORMAL);
    EXPECT_EQ(fresh.label1, "7.5");
}

// The same square rule drives the live preview, which is drawn on each mouse move after the first
// click and before the second.
TEST_F(MCircleTest, RubberBandShowsTheGrowingCircle)
{
    MCircle fresh(&canvas);
    fresh.MouseMove(Qt::NoModifier, 50, 50);
    EXPECT_EQ(Count(kDesign), 0) << "nothing before the first click";
    Click(fresh, 20, 20);
    fresh.MouseMove(Qt::NoModifier, 60, 40);
    // The mouse is 40 across and 20 down from (20, 20), so the side is 20 and the centre is at
    // (30, 30).
    EXPECT_EQ(fresh.bounds, (TRect{20, 20, 40, 40}));
    EXPECT_EQ(fresh.center, (TPoint{30, 30}));
    EXPECT_EQ(fresh.state, STATE_CREATING);
    EXPECT_NE(Row(20, 19, 41).find('d'), std::string::npos) << "touches the top of the square";
    EXPECT_NE(Column(40, 19, 41).find('d'), std::string::npos) << "and its right side";
    EXPECT_EQ(At(30, 30), 'b') << "plus mark at the centre";
    EXPECT_EQ(At(27, 30), 'd');
    // x 42 lies 12 from the centre, outside a circle whose right edge is at x 40.
    EXPECT_EQ(At(42, 30), '.');
}

TEST_F(MCircleTest, DragDrawingMakesACircleByPressDragAndRelease)
{
    // With drag drawing on, creation runs from press to release instead of from click to click.
    param->SetBool(OPT_DRAG_DRAW, true, false);
    MCircle fresh(&canvas);
    fresh.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    fresh.MouseMove(Qt::NoModifier, 30, 30);
    EXPECT_EQ(fresh.state, STATE_CREATING);
    fresh.MouseUp(Qt::LeftButton, Qt::NoModifier, 40, 30);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    // The release at (40, 30) is 30 across and 20 down, so the side is 20.
    EXPECT_EQ(fresh.bounds, (TRect{10, 10, 30, 30}));
}

TEST_F(MCircleTest, ASecondClickOnTheFirstMakesACircleOfDiameterZero)
{
    // Each second point shares a row or a column with the first, so the shorter extent is 0 and
    // every case gives a single-point circle.
    for (TPoint second : {TPoint{30, 30}, TPoint{30, 70}, TPoint{5, 30}}) {
        MCircle dot(&canvas);
        Click(dot, 30, 30);
        Click(dot, second.x, second.y);
        EXPECT_EQ(dot.GetDiameter(), 0.0);
        EXPECT_EQ(dot.top, dot.center);
        EXPECT_EQ(dot.right, dot.center);
        // Clearing grabPoint first proves that HitTest sets it; with all handles on one point the
        // top handle is the one reported.
        dot.grabPoint = {};
        EXPECT_EQ(dot.HitTest(30, 30), HIT_POINT);
        EXPECT_EQ(dot.grabPoint, dot.top);
        EXPECT_EQ(Values(dot), (std::vector<std::string>{"C1", "0 px", "0 px", "0 px", "0 px*px"}));
    }

    MCircle dot(&canvas);
    Click(dot, 30, 30);
    Click(dot, 30, 30);
    dot.selected = false;
    dot.Draw(DRAW_NORMAL);
    EXPECT_EQ(dot.label1, "0");
    EXPECT_LE(Count(kMark), 1) << "a diameter line of one pixel, no arrowheads";
}

// Handles come first, then the circle line, then the label, which is only there after a Draw.
TEST_F(MCircleTest, HitTestFindsHandlesThenTheCircleLineThenTheLabel)
{
    // Handles top (60, 40), bottom (60, 80), left (40, 60), right (80, 60).
    const struct {
        // hit is the expected result, and grab is the handle HitTest should store in grabPoint, or
        // {} when no handle is hit.
        int x, y, hit;
        TPoint grab;
    } cases[] = {
        {63, 37, HIT_POINT, {60, 40}}, {57, 83, HIT_POINT, {60, 80}}, {37, 63, HIT_POINT, {40, 60}},
        {83, 57, HIT_POINT, {80, 60}}, {60, 43, HIT_POINT, {60, 40}}, {64, 40, HIT_BODY, {}},
        {60, 36, HIT_NONE, {}},        {60, 44, HIT_NONE, {}},        {60, 84, HIT_NONE, {}},
        // Along the diagonal the distance from the centre, truncated, must lie
        // within 3 of the radius 20: 16.97, 18.38, 22.63 and 24.04.
        {72, 72, HIT_NONE, {}},        {73, 73, HIT_BODY, {}},        {76, 76, HIT_BODY, {}},
        {77, 77, HIT_NONE, {}},        {60, 60, HIT_NONE, {}},
    };
    // grabPoint is reset on each pass so that a handle stored by the previous case cannot satisfy
    // the check.
    for (const auto& c : cases) {
        circle->grabPoint = {};
        EXPECT_EQ(circle->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(circle->grabPoint, c.grab) << c.x << "," << c.y;
    }

    // Label "40" at (70, 50) once drawn.
    EXPECT_EQ(circle->HitTest(72, 52), HIT_NONE);
    // The label's place is only known after Draw, so the same point misses before and hits after.
    circle->Draw(DRAW_NORMAL);
    EXPECT_EQ(circle->HitTest(72, 52), HIT_LABEL);
}

// Dragging a handle moves its side and shrinks or grows the two neighbouring sides by half as
// much, keeping the box square.
TEST_F(MCircleTest, EachHandleReshapesTheSquareAndKeepsItSquare)
{
    // An odd drag of 7: the preview moves the side by 7 and its neighbours by
    // 3; the commit moves the side by 8 and its neighbours by 4.
    const struct {
        // moved is what MouseUp returns, which is the dragged handle in the committed square. The
        // top handle (60, 40) dragged 7 down ends at (60, 48).
        TPoint handle, drag;
        TRect preview, committed;
        TPoint moved;
    } cases[] = {
        {{60, 40}, {0, 7}, {43, 47, 77, 80}, {44, 48, 76, 80}, {60, 48}},
        {{60, 80}, {0, -7}, {43, 40, 77, 73}, {44, 40, 76, 72}, {60, 72}},
        {{40, 60}, {7, 0}, {47, 43, 80, 77}, {48, 44, 80, 76}, {48, 60}},
        {{80, 60}, {-7, 0}, {40, 43, 73, 77}, {40, 44, 72, 76}, {72, 60}},
        {{80, 60}, {6, 0}, {40, 37, 86, 83}, {40, 37, 86, 83}, {86, 60}},
    };
    for (const auto& c : cases) {
        auto shape = MCircle::Create(&canvas, {40, 40, 80, 80});
        const TPoint to = MTool::AddPoints(c.handle, c.drag);
        shape->MouseDown(Qt::LeftButton, Qt::NoModifier, c.handle.x, c.handle.y);
        ASSERT_EQ(shape->GetEditState(), EDIT_RESHAPE);
        shape->MouseMove(Qt::NoModifier, to.x, to.y);
        EXPECT_EQ(shape->previewBounds, c.preview) << c.handle;
        EXPECT_EQ(shape->previewPoint, to) << c.handle;
        EXPECT_EQ(shape->bounds, (TRect{40, 40, 80, 80})) << "only previewed while dragging";
        EXPECT_EQ(shape->MouseUp(Qt::LeftButton, Qt::NoModifier, to.x, to.y), c.moved) << c.handle;
        EXPECT_EQ(shape->bounds, c.committed) << c.handle;
        EXPECT_EQ(shape->bounds.Width(), shape->bounds.Height()) << c.handle;
        // After the commit the centre is recomputed with the same rounded midpoint used when
        // creating.
        EXPECT_EQ(shape->center, (TPoint{MShape::RoundedMidpoint(c.committed.left, c.committed.right),
                                         MShape::RoundedMidpoint(c.committed.top, c.committed.bottom)}));
    }
}

TEST_F(MCircleTest, ReshapePreviewDrawsTheNewCircleAndItsHandle)
{
    // Dragging the right handle 10 outward moves the right side to 90 and the top and bottom out
    // by 5, to rows 35 and 85.
    circle->MouseDown(Qt::LeftButton, Qt::NoModifier, 80, 60);
    circle->MouseMove(Qt::NoModifier, 90, 60);
    EXPECT_EQ(At(90, 60), 'b') << "cross at the dragged handle";
    EXPECT_EQ(At(87, 57), 'a');
    EXPECT_EQ(Column(65, 34, 36), ".a.") << "the preview square reaches up to row 35";
}

// Dragging the top handle 60 down puts it 20 below the bottom; the sides move in by 30 each, so
// left and right swap to 70 and 50 and the box is stored reversed.
TEST_F(MCircleTest, ATopDraggedBelowTheBottomTurnsTheSquareInsideOut)
{
    Drag(*circle, {60, 40}, {60, 100});
    EXPECT_EQ(circle->bounds, (TRect{70, 100, 50, 80}));
    EXPECT_EQ(circle->top, (TPoint{60, 100}));
    EXPECT_EQ(Values(*circle)[2], "20 px") << "results stay positive";
    // InRect is tested on the ordered box 50..70 by 80..100 even though bounds is stored reversed,
    // and it fails once any edge of that box is trimmed.
    EXPECT_TRUE(circle->InRect(50, 80, 70, 100));
    EXPECT_FALSE(circle->InRect(50, 90, 70, 100));
    EXPECT_FALSE(circle->InRect(60, 80, 70, 100));
}

// GetCursor picks the cursor from the handle chosen by the last HitTest, so each case runs HitTest
// first.
TEST_F(MCircleTest, CursorShowsWhichWayAHandleResizes)
{
    const struct {
        TPoint at;
        int cursor;
    } cases[] = {{{60, 40}, crSizeNS}, {{60, 80}, crSizeNS}, {{40, 60}, crSizeWE}, {{80, 60}, crSizeWE}};
    for (const auto& c : cases) {
        ASSERT_EQ(circle->HitTest(c.at.x, c.at.y), HIT_POINT);
        EXPECT_EQ(circle->GetCursor(HIT_POINT), c.cursor) << c.at;
        EXPECT_EQ(circle->GetCursor(EDIT_RESHAPE), c.cursor) << c.at;
    }
    EXPECT_EQ(circle->GetCursor(HIT_BODY), crSizeAll);
    EXPECT_EQ(circle->GetCursor(HIT_NONE), crDefault);
    MCircle fresh(&canvas);
    // A circle still being created shows the crosshair, whatever is passed in.
    EXPECT_EQ(fresh.GetCursor(HIT_POINT), crCross) << "while creating";
}

// (74, 74) is about 19.8 from the centre, truncated to 19, which is within 3 of the radius 20 and
// so hits the body rather than a handle.
TEST_F(MCircleTest, DraggingTheCircleLineMovesEverything)
{
    Drag(*circle, {74, 74}, {84, 64});
    // The body moves by the full offset (10, -10), so the box, centre and all four handles shift
    // together.
    EXPECT_EQ(circle->bounds, (TRect{50, 30, 90, 70}));
    EXPECT_EQ(circle->center, (TPoint{70, 50}));
    EXPECT_EQ(circle->top, (TPoint{70, 30}));
    EXPECT_EQ(circle->right, (TPoint{90, 50}));
    EXPECT_TRUE(circle->InRect(50, 30, 90, 70));
    EXPECT_FALSE(circle->InRect(51, 30, 90, 70));
    EXPECT_FALSE(circle->InRect(50, 30, 90, 69));
}

TEST_F(MCircleTest, DrawsCircleCentreHandlesAndDiameterLine)
{
    circle->selected = false;
    circle->marked = false;
    circle->Draw(DRAW_NORMAL);
    EXPECT_EQ(At(60, 40), 'n') << "top of the circle";
    EXPECT_EQ(At(60, 80), 'n') << "bottom row, the box's last";
    EXPECT_EQ(At(60, 81), '.');
    EXPECT_EQ(At(80, 60), 'n');
    EXPECT_EQ(At(81, 60), '.');
    EXPECT_EQ(At(60, 60), 'b') << "plus mark at the centre";
    EXPECT_EQ(At(63, 60), 'n');
    EXPECT_EQ(At(63, 63), '.') << "a plus, not a cross";
    EXPECT_EQ(At(57, 37), '.') << "no handles";
    EXPECT_EQ(Count(kMark), 0);

    circle->marked = true;
    circle->Draw(DRAW_NORMAL);
    // (50, 77) and (70, 43) lie (-10, 17) and (10, -17) from the centre, about 20 times (cos 120°,
    // sin 120°) with y growing downward.
    EXPECT_EQ(At(50, 77), 'm') << "diameter line at 120 degrees";
    EXPECT_EQ(At(70, 43), 'm');
    EXPECT_EQ(At(60, 60), 'm');
    EXPECT_GT(Count(kMarkFont), 0) << "the label";

    // The image is cleared before each further Draw so pixels left by the previous one are not
    // counted.
    image.fill(ToQRgb(kBackground));
    circle->selected = true;
    circle->Draw(DRAW_NORMAL);
    EXPECT_EQ(At(60, 40), 's') << "selected: the complement";

    image.fill(ToQRgb(kBackground));
    circle->marked = false; // the label would cover the right handle
    circle->Draw(DRAW_ACTIVE);
    for (TPoint handle : {TPoint{60, 40}, TPoint{40, 60}, TPoint{60, 80}, TPoint{80, 60}}) {
        EXPECT_EQ(At(handle.x, handle.y), 'b') << handle;
        EXPECT_EQ(At(handle.x - 3, handle.y - 3), 'a') << handle;
    }

    image.fill(ToQRgb(kBackground));
    circle->selected = false;
    circle->Draw(DRAW_NORMAL);
    // The solid outline's pixel count serves as the baseline for the dotted outline drawn while
    // moving.
    const int solid = Count(kNormal);
    image.fill(ToQRgb(kBackground));
    circle->Draw(DRAW_MOVE);
    EXPECT_EQ(Count(kMark), 0) << "no label while moving";
    EXPECT_LT(Count(kNormal), solid * 2 / 3) << "dotted";
}

TEST_F(MCircleTest, DiameterLineTurnsTowardADraggedLabel)
{
    circle->selected = false;
    // A label dragged 40 to the right of the centre turns the diameter line horizontal.
    circle->labelOffset1 = {40, 0};
    circle->Draw(DRAW_NORMAL);
    EXPECT_EQ(Row(60, 40, 80), std::string(41, 'm')) << "horizontal from side to side";
    EXPECT_EQ(At(55, 69), '.') << "not at 120 degrees";
}

TEST_F(MCircleTest, MagnifierShowsTheCircle)
{
    QImage zoomImage(160, 160, QImage::Format_RGB32);
    zoomImage.fill(ToQRgb(kBackground));
    TCanvas zoomCanvas(&zoomImage);
    // The magnifier takes its own canvas and origin, and Draw paints the shape on both canvases.
    MShape::SetZoomCanvas(&zoomCanvas, {90, 90});
    auto small = MCircle::Create(&canvas, {40, 40, 60, 60});
    small->selected = false;
    small->Draw(DRAW_NORMAL);
    // Column 50 (x 151 in the magnifier) runs from row 40 (121) to row 60 (181).
    EXPECT_EQ(At(50, 40), 'n');
    // Column 50 and row 40 land at 151 - 90 = 61 and 121 - 90 = 31 in the magnifier image, one row
    // below the background pixel above it.
    EXPECT_EQ(zoomImage.pixel(151 - 90, 121 - 90), ToQRgb(kNormal));
    EXPECT_EQ(zoomImage.pixel(151 - 90, 120 - 90), ToQRgb(kBackground));
    EXPECT_EQ(Count(zoomImage, kMarkFont), 0) << "texts stay off the magnifier";
}

TEST_F(MCircleTest, RecordHoldsCentreAndRoundedRadius)
{
    MData data;
    // With an image height of 100, the record's y is 100 - 60 = 40.
    data.SetImageHeight(100);
    ASSERT_TRUE(circle->ToData(data, false));
    EXPECT_EQ(data.point.GetCaption(), "Circle Center");
    EXPECT_EQ(data.length[0].GetCaption(), "Radius");
    EXPECT_EQ(data.point.GetTextX(), "60");
    EXPECT_EQ(data.point.GetTextY(), "40") << "y counted upwards";
    EXPECT_EQ(data.length[0].GetText(), "20");
    EXPECT_FALSE(data.length[1].IsValid());
    EXPECT_FALSE(data.angle[0].IsValid());

    // ReadData rebuilds the box as the centre plus or minus the radius, which is 60 ± 20, the same
    // box.
    EXPECT_TRUE(circle->ReadData(data));
    EXPECT_EQ(circle->bounds, (TRect{40, 40, 80, 80})) << "an even diameter comes back as it was";

    auto odd = MCircle::Create(&canvas, {0, 0, 5, 5});
    // For a side of 5 the centre is 2.5 rounded to 3 and the top handle is 2.5 truncated to 2.
    EXPECT_EQ(odd->center, (TPoint{3, 3}));
    EXPECT_EQ(odd->top, (TPoint{2, 0}));
    ASSERT_TRUE(odd->ToData(data, false));
    // The radius 2.5 is written rounded as 3, so reading back gives 3 ± 3, which is 0..6.
    EXPECT_EQ(data.length[0].GetText(), "3");
    EXPECT_TRUE(odd->ReadData(data));
    EXPECT_EQ(odd->GetDiameter(), 6.0) << "an odd diameter D comes back as D + 1";
    EXPECT_EQ(odd->bounds, (TRect{0, 0, 6, 6}));
}

TEST_F(MCircleTest, EditedRecordRebuildsTheCircleInCalibratedUnits)
{
    Calibrate(0.5, "mm");
    MData data;
    ASSERT_TRUE(circle->ToData(data, false));
    // 20 pixels at 0.5 mm per pixel is written as 10.
    EXPECT_EQ(data.length[0].GetText(), "10");
    // FromData returns false for a record that was not edited and leaves the circle unchanged.
    EXPECT_FALSE(circle->FromData(data));
    data.length[0].SetText("5");
    data.point.SetText("10", "15");
    // At 0.5 mm per pixel the centre (10, 15) mm becomes pixel (20, 30), and the radius 5 mm
    // becomes 10 pixels.
    EXPECT_TRUE(circle->FromData(data));
    EXPECT_EQ(circle->center, (TPoint{20, 30}));
    EXPECT_EQ(circle->bounds, (TRect{10, 20, 30, 40}));
    EXPECT_EQ(circle->left, (TPoint{10, 30}));
}

// Typed at 0.1 mm per pixel, "0.3" divides to 2.9999999999999996 pixels: the
// circle still reaches 3 pixels either way of its centre.
TEST_F(MCircleTest, ARadiusTypedAsAMultipleOfTheCalibrationKeepsItsPixels)
{
    Calibrate(0.1, "mm");
    MData data;
    ASSERT_TRUE(circle->ToData(data, false));
    data.point.SetText("0.1", "0.2");
    data.length[0].SetText("0.3");
    EXPECT_TRUE(circle->FromData(data));
    // The centre 0.1, 0.2 mm is pixel (1, 2), so a radius of 3 gives x -2..4 and y -1..5.
    EXPECT_EQ(circle->bounds, (TRect{-2, -1, 4, 5}));
    EXPECT_EQ(circle->GetDiameter(), 6.0);
}

// A radius whose pixels do not fit the coordinates would saturate them: a
// diameter that is not twice the radius, a centre moved off the picture.
TEST_F(MCircleTest, AHugeTypedRadiusLeavesTheCircleAsItWas)
{
    const struct {
        double scale;
        const char* unit;
        const char* radius;
    } cases[] = {
        {0.5, "um", "99999999999999"},
        {0, "", "9999999999"},
    };
    for (const auto& c : cases) {
        Calibrate(c.scale, c.unit);
        // The results are taken before the edit, so the later check proves that a refused record
        // changes nothing shown either.
        const std::vector<std::string> results = Values(*circle);
        MData data;
        ASSERT_TRUE(circle->ToData(data, false));
        data.length[0].SetText(c.radius);
        EXPECT_FALSE(circle->FromData(data)) << c.radius;
        EXPECT_EQ(circle->bounds, (TRect{40, 40, 80, 80})) << c.radius;
        EXPECT_EQ(circle->center, (TPoint{60, 60})) << c.radius;
        EXPECT_EQ(Values(*circle), results) << c.radius;
    }
}

TEST_F(MCircleTest, BlankRecordShowsZerosAndIsNotReadBack)
{
    MData data;
    // Passing true asks for a blank record; its zeros are refused by FromData, so the circle keeps
    // its box.
    ASSERT_TRUE(circle->ToData(data, true));
    EXPECT_EQ(data.point.GetCaption(), "Circle Center");
    EXPECT_EQ(data.point.GetTextX(), "0");
    EXPECT_EQ(data.point.GetTextY(), "0");
    EXPECT_EQ(data.length[0].GetText(), "0");
    EXPECT_FALSE(circle->FromData(data));
    EXPECT_EQ(circle->bounds, (TRect{40, 40, 80, 80}));
}

TEST_F(MCircleTest, DerivesItsCentre)
{
    EXPECT_EQ(circle->DeriveCaptions(), std::vector<std::string>{"Create Circle Center"});
    // Only derivation 1 exists, and it gives a finished point at the centre; derivation 2 gives
    // nothing.
    auto centre = circle->DeriveShapes(&canvas, 1);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(centre[0]->GetKind(), KIND_POINT);
    EXPECT_EQ(centre[0]->state, STATE_CREATED);
    EXPECT_EQ(centre[0]->p1, (TPoint{60, 60}));
    EXPECT_TRUE(circle->DeriveShapes(&canvas, 2).empty());
}

TEST_F(MCircleTest, CoordinatesFarOutsideThePictureSaturate)
{
    MData data;
    ASSERT_TRUE(circle->ToData(data, false));
    data.length[0].SetText("1e12");
    EXPECT_FALSE(circle->FromData(data)) << "a typed radius beyond reach is refused";
    EXPECT_EQ(circle->bounds, (TRect{40, 40, 80, 80}));
    // Rebuilt all the same, the coordinates saturate.
    EXPECT_TRUE(circle->ReadData(data));
    EXPECT_EQ(circle->bounds, (TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    circle->Draw(DRAW_ACTIVE);
    circle->GetResults();
    EXPECT_EQ(circle->HitTest(60, 60), HIT_NONE);

    // No expectations follow: creating, moving, dragging, drawing and computing results at the int
    // limits need only return.
    MCircle far(&canvas);
    Click(far, INT_MAX - 5, INT_MIN + 5);
    far.MouseMove(Qt::NoModifier, INT_MIN, INT_MAX);
    Click(far, INT_MIN, INT_MAX);
    EXPECT_EQ(far.state, STATE_CREATED);
    far.Move(INT_MAX, INT_MAX);
    Drag(far, far.top, {INT_MIN, INT_MIN});
    far.Draw(DRAW_ACTIVE);
    far.GetResults();
}

// ---------------------------------------------------------------- three points

TEST_F(MCircleTest, ThreeClicksMakeTheCircleThroughThem)
{
    MCircleTriple triple(&canvas);
    EXPECT_EQ(triple.GetKind(), KIND_CIRCLE);
    Click(triple, 30, 50);
    // After one click the preview is a line from the first click to the mouse.
    triple.MouseMove(Qt::NoModifier, 50, 30);
    EXPECT_EQ(At(40, 40), 'd') << "rubber line to the mouse";
    EXPECT_EQ(At(30, 50), 'b') << "cross at the first click";

    Click(triple, 50, 30);
    image.fill(ToQRgb(kBackground));
    triple.MouseMove(Qt::NoModifier, 70, 50);
    // (30, 50), (50, 30) and (70, 50) all lie 20 from (50, 50), so the preview circle's bottom is
    // at (50, 70).
    EXPECT_EQ(triple.center, (TPoint{50, 50}));
    EXPECT_EQ(At(50, 50), 'b') << "plus mark at the centre";
    EXPECT_EQ(At(50, 70), 'd') << "rubber circle";
    EXPECT_EQ(triple.state, STATE_CREATING);

    Click(triple, 70, 50);
    EXPECT_EQ(triple.state, STATE_CREATED);
    // The finished circle is stored as an ordinary box around the centre, with radius 20.
    EXPECT_EQ(triple.bounds, (TRect{30, 30, 70, 70}));
    EXPECT_EQ(triple.top, (TPoint{50, 30}));
    EXPECT_EQ(triple.right, (TPoint{70, 50}));
    EXPECT_EQ(triple.GetResults()[0], (MItem{"Circle", "C1"})) << "the same kind and series as a circle";
    EXPECT_EQ(Values(triple)[2], "40 px");
}

TEST_F(MCircleTest, ThreeClicksOnOnePointAreNudgedApart)
{
    MCircleTriple triple(&canvas);
    Click(triple, 20, 20);
    Click(triple, 20, 20);
    // A repeated second click is moved one pixel right, and a repeated third is moved one pixel
    // down.
    EXPECT_EQ(triple.second, (TPoint{21, 20}));
    Click(triple, 20, 20);
    EXPECT_EQ(triple.p2, (TPoint{20, 21}));
    // The circle through (20, 20), (21, 20) and (20, 21) centres on (20.5, 20.5), rounded to (21,
    // 21).
    EXPECT_EQ(triple.center, (TPoint{21, 21}));
    EXPECT_EQ(triple.bounds, (TRect{20, 20, 22, 22}));
    EXPECT_EQ(triple.GetDiameter(), 2.0);
}

TEST_F(MCircleTest, ThreeCollinearClicksPushTheThirdOffTheLine)
{
    // In the last case the third click equals the second, so it moves one right to (31, 20). That
    // point lies on the line y = 20 through the first two clicks, so it then moves two down, to
    // (31, 22).
    const struct {
        TPoint a, b, c, nudged;
    } cases[] = {
        {{20, 20}, {20, 40}, {20, 60}, {22, 60}}, // a vertical line: to the right
        {{20, 20}, {40, 20}, {60, 20}, {60, 22}}, // otherwise: down
        {{20, 20}, {30, 30}, {40, 40}, {40, 42}},
        {{20, 20}, {30, 20}, {30, 20}, {31, 22}}, // on the second click, then collinear
    };
    for (const auto& c : cases) {
        MCircleTriple triple(&canvas);
        Click(triple, c.a.x, c.a.y);
        Click(triple, c.b.x, c.b.y);
        Click(triple, c.c.x, c.c.y);
        EXPECT_EQ(triple.p2, c.nudged) << c.c;
        EXPECT_EQ(triple.state, STATE_CREATED);
        // A centre still at the default point would mean no circle was fitted.
        EXPECT_FALSE(triple.center == TPoint{}) << "the circle exists";
        EXPECT_GT(triple.GetDiameter(), 0.0);
    }
}

TEST_F(MCircleTest, AThreePointCircleEditsLikeAnyCircle)
{
    MCircleTriple triple(&canvas);
    Click(triple, 30, 50);
    Click(triple, 50, 30);
    Click(triple, 70, 50);
    // Once finished, the right handle (70, 50) dragged 6 moves the right side to 76, and the top
    // and bottom out by 3, just as for a two-click circle.
    Drag(triple, {70, 50}, {76, 50});
    EXPECT_EQ(triple.bounds, (TRect{30, 27, 76, 73}));
    image.fill(ToQRgb(kBackground));
    triple.selected = false;
    triple.Draw(DRAW_NORMAL);
    EXPECT_EQ(At(76, 50), 'n') << "drawn as a circle, not a rubber band";
}

} // namespace
