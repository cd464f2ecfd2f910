/*
 * Exercises the rectangle shape on the fixture's canvas: creation by two clicks or by press, drag
 * and release, the corners and label places it derives, the order of hit tests, reshaping by a
 * corner, moving, label dragging, drawing in each mode, the magnifier, and the round trip through
 * an MData record. Most tests use the fixture's rectangle from (50, 80) and (10, 20), so p3 is
 * (50, 20) and p4 is (10, 80). Row, Column and At read the image as letters, such as n for the
 * normal colour, a for active, m for mark and b for brush, with a dot for background.
 */
#include "ShapeTestSupport.h"

#include "shapes/MData.h"
#include "shapes/MRect.h"

#include <climits>

namespace {

// Every test gets this rectangle built from two clicks. Its corners are read through the public p1
// to p4, grabPoint, label and offset fields.
class MRectTest : public ShapeFixture {
protected:
    // Clicked at (50, 80) and (10, 20): p1 is the lower right corner.
    std::unique_ptr<MRect> rect = MRect::Create(&canvas, 50, 80, 10, 20);
};

TEST_F(MRectTest, TwoClicksGiveOppositeCornersWithARubberBandBetween)
{
    // The first click fixes p1, and moving rubber-bands a rectangle in the design colour. The row
    // at y 20 from x 10 to 50 is 41 pixels and the column at x 10 from y 20 to 80 is 61, each
    // framed by background, so the preview ends exactly at the corners.
    MRect fresh(&canvas);
    EXPECT_EQ(fresh.GetKind(), KIND_RECT);
    Click(fresh, 50, 80);
    fresh.MouseMove(Qt::NoModifier, 10, 20);
    EXPECT_EQ(fresh.grabPoint, (TPoint{10, 20}));
    EXPECT_EQ(Row(20, 9, 51), "." + std::string(41, 'd') + ".");
    EXPECT_EQ(Column(10, 19, 81), "." + std::string(61, 'd') + ".");
    EXPECT_EQ(fresh.state, STATE_CREATING);

    // The second click finishes the shape. p3 takes p1's x and p2's y, and p4 the reverse. Label 1
    // sits mid-way along the y 80 edge at ((50 + 10) / 2, 80) = (30, 80), and label 2 mid-way up
    // the x 50 edge at (50, 50).
    Click(fresh, 10, 20);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    EXPECT_EQ(fresh.GetEditState(), EDIT_IDLE);
    EXPECT_EQ(fresh.p1, (TPoint{50, 80}));
    EXPECT_EQ(fresh.p2, (TPoint{10, 20}));
    EXPECT_EQ(fresh.p3, (TPoint{50, 20}));
    EXPECT_EQ(fresh.p4, (TPoint{10, 80}));
    EXPECT_EQ(fresh.GetLabelPos(1), (TPoint{30, 80}));
    EXPECT_EQ(fresh.GetLabelPos(2), (TPoint{50, 50}));
    EXPECT_EQ(fresh.GetCenter(), (TPoint{30, 50}));
}

TEST_F(MRectTest, DragDrawingMakesARectangleByPressDragAndRelease)
{
    // With drag drawing on, the press sets p1 and the release sets p2 with no second click, so p4
    // is (p2.x, p1.y) = (30, 10).
    param->SetBool(OPT_DRAG_DRAW, true, false);
    MRect fresh(&canvas);
    fresh.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    fresh.MouseMove(Qt::NoModifier, 20, 30);
    fresh.MouseUp(Qt::LeftButton, Qt::NoModifier, 30, 40);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    EXPECT_EQ(fresh.p2, (TPoint{30, 40}));
    EXPECT_EQ(fresh.p4, (TPoint{30, 10}));
}

TEST_F(MRectTest, ResultsOfASmallRectangleInPixelsAndMillimetres)
{
    // In pixels the width is |50 − 10| = 40, the height |80 − 20| = 60 and the area 2400. The
    // label texts exist only after Draw.
    EXPECT_EQ(rect->GetResults(), (std::vector<MItem>{
                                      {"Rectangle", "R1"}, {"Width", "40 px"}, {"Height", "60 px"}, {"Area", "2400 px*px"}}));
    rect->Draw(DRAW_NORMAL);
    EXPECT_EQ(rect->label1, "W:40");
    EXPECT_EQ(rect->label2, "H:60");

    // At 0.01 mm a pixel, 40 px is 0.4 mm, and the area takes the square of the scale: 2400 ×
    // 0.0001 = 0.24. The labels keep the number without the unit.
    Calibrate(0.01, "mm");
    EXPECT_EQ(rect->GetResults(), (std::vector<MItem>{
                                      {"Rectangle", "R1"}, {"Width", "0.4 mm"}, {"Height", "0.6 mm"}, {"Area", "0.24 mm*mm"}}));
    rect->Draw(DRAW_NORMAL);
    EXPECT_EQ(rect->label1, "W:0.4");
}

TEST_F(MRectTest, ARectangleWithoutWidthStillHitsAndMeasures)
{
    // A rectangle of width 0: (22, 40) is 2 px from its x 20 edge, within the pick tolerance, so
    // it still hits the body. A zero width and area still give full results.
    auto flat = MRect::Create(&canvas, 20, 20, 20, 60);
    EXPECT_EQ(flat->HitTest(22, 40), HIT_BODY);
    EXPECT_EQ(flat->GetResults(),
              (std::vector<MItem>{{"Rectangle", "R1"}, {"Width", "0 px"}, {"Height", "40 px"}, {"Area", "0 px*px"}}));
}

// A corner hit stores that corner in grabPoint, and edge hits leave it alone, so it is cleared
// before each case. (53, 83) is 3 px off p1 each way and picks it, while (54, 80) is 4 off and
// misses. (30, 23) is 3 px inside the top edge and hits, (30, 24) misses, and the middle (30, 50)
// misses, so only the edges are body.
TEST_F(MRectTest, HitTestFindsCornersInTheirOrderThenEdgesThenLabels)
{
    // Corners p1 (50, 80), p2 (10, 20), p3 (50, 20), p4 (10, 80).
    const struct {
        int x, y, hit;
        TPoint grab;
    } cases[] = {
        {53, 83, HIT_POINT, {50, 80}}, {7, 17, HIT_POINT, {10, 20}}, {47, 23, HIT_POINT, {50, 20}},
        {13, 77, HIT_POINT, {10, 80}}, {54, 80, HIT_NONE, {}},      {30, 23, HIT_BODY, {}},
        {30, 24, HIT_NONE, {}},        {7, 50, HIT_BODY, {}},        {6, 50, HIT_NONE, {}},
        {53, 50, HIT_BODY, {}},        {30, 50, HIT_NONE, {}},
    };
    for (const auto& c : cases) {
        rect->grabPoint = {};
        EXPECT_EQ(rect->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(rect->grabPoint, c.grab) << c.x << "," << c.y;
    }

    // When two corners qualify, p1, p2, p4, p3 decides.
    auto tiny = MRect::Create(&canvas, 10, 10, 12, 12); // p3 (10, 12), p4 (12, 10)
    // With corners 2 px apart, (11, 11) reaches all four and p1 wins. (14, 11) reaches only p2
    // (12, 12) and p4 (12, 10). (8, 11) reaches only p1 and p3.
    EXPECT_EQ(tiny->HitTest(11, 11), HIT_POINT);
    EXPECT_EQ(tiny->grabPoint, (TPoint{10, 10}));
    EXPECT_EQ(tiny->HitTest(14, 11), HIT_POINT);
    EXPECT_EQ(tiny->grabPoint, (TPoint{12, 12})) << "p2 before p4";
    EXPECT_EQ(tiny->HitTest(8, 11), HIT_POINT);
    EXPECT_EQ(tiny->grabPoint, (TPoint{10, 10})) << "p1 before p3";

    // Label 1 "W:40" at (30, 80) once drawn: a corner or edge still comes first.
    EXPECT_EQ(rect->HitTest(40, 88), HIT_NONE);
    rect->Draw(DRAW_NORMAL);
    EXPECT_EQ(rect->HitTest(40, 88), HIT_LABEL);
    EXPECT_EQ(rect->HitTest(32, 82), HIT_BODY);
}

// Each case grabs a corner 1 px off it and drags by the same offset, and MouseUp returns where the
// corner ended. The dragged corner goes to the target, each neighbour follows it along one axis
// and the opposite corner stays. In the last case p4 passes both opposite edges to (70, 10) and
// the corners are not re-sorted: p3 stays (50, 20).
TEST_F(MRectTest, EachCornerReshapesItsTwoSides)
{
    const struct {
        TPoint corner, to;
        TPoint p1, p2, p3, p4;
    } cases[] = {
        {{50, 80}, {55, 73}, {55, 73}, {10, 20}, {55, 20}, {10, 73}},
        {{10, 20}, {15, 13}, {50, 80}, {15, 13}, {50, 13}, {15, 80}},
        {{50, 20}, {55, 13}, {55, 80}, {10, 13}, {55, 13}, {10, 80}},
        {{10, 80}, {15, 73}, {50, 73}, {15, 20}, {50, 20}, {15, 73}},
        {{10, 80}, {70, 10}, {50, 10}, {70, 20}, {50, 20}, {70, 10}}, // across the opposite edges
    };
    for (const auto& c : cases) {
        auto shape = MRect::Create(&canvas, 50, 80, 10, 20);
        shape->MouseDown(Qt::LeftButton, Qt::NoModifier, c.corner.x + 1, c.corner.y - 1);
        ASSERT_EQ(shape->GetEditState(), EDIT_RESHAPE) << c.corner;
        shape->MouseMove(Qt::NoModifier, c.to.x + 1, c.to.y - 1);
        EXPECT_EQ(shape->p1, (TPoint{50, 80})) << "only previewed while dragging";
        const TPoint moved = shape->MouseUp(Qt::LeftButton, Qt::NoModifier, c.to.x + 1, c.to.y - 1);
        EXPECT_EQ(moved, c.to) << c.corner;
        EXPECT_EQ(shape->p1, c.p1) << c.corner;
        EXPECT_EQ(shape->p2, c.p2) << c.corner;
        EXPECT_EQ(shape->p3, c.p3) << c.corner;
        EXPECT_EQ(shape->p4, c.p4) << c.corner;
    }
}

TEST_F(MRectTest, ReshapePreviewDrawsTheMovedRectangleWithOneHandle)
{
    // Only the dragged corner gets a handle in the preview. The bottom edge now runs at y 73, and
    // the fixed right edge at x 50 spans y 21 to 72 instead of reaching 80.
    rect->MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 80); // p4
    rect->MouseMove(Qt::NoModifier, 15, 73);
    EXPECT_EQ(At(15, 73), 'b') << "cross at the dragged corner";
    EXPECT_EQ(At(12, 70), 'a');
    EXPECT_EQ(Row(73, 16, 49), std::string(34, 'a')) << "the moved bottom edge";
    EXPECT_EQ(Column(50, 21, 72), std::string(52, 'a')) << "the fixed right edge, shortened";
    EXPECT_EQ(At(50, 76), '.');
    EXPECT_EQ(At(47, 17), '.') << "no handle at the other corners";
}

TEST_F(MRectTest, DrawsEdgesAndHandlesWhenActive)
{
    // Unselected and unmarked, a normal drawing has plain edges in the normal colour and no
    // handles. (13, 23) is where the arm of a corner cross would be.
    rect->selected = false;
    rect->marked = false;
    rect->Draw(DRAW_NORMAL);
    EXPECT_EQ(Row(20, 9, 51), "." + std::string(41, 'n') + ".");
    EXPECT_EQ(Row(80, 9, 51), "." + std::string(41, 'n') + ".");
    EXPECT_EQ(Column(50, 19, 81), "." + std::string(61, 'n') + ".");
    EXPECT_EQ(At(13, 23), '.');

    image.fill(ToQRgb(kBackground));
    // An active drawing adds a cross at every corner, with its centre in the brush colour and its
    // arm 3 px out diagonally in the active colour.
    rect->Draw(DRAW_ACTIVE);
    for (TPoint corner : {TPoint{50, 80}, TPoint{10, 20}, TPoint{50, 20}, TPoint{10, 80}}) {
        EXPECT_EQ(At(corner.x, corner.y), 'b') << corner;
        EXPECT_EQ(At(corner.x + 3, corner.y + 3), 'a') << corner;
    }

    image.fill(ToQRgb(kBackground));
    rect->marked = true;
    rect->Draw(DRAW_ACTIVE);
    EXPECT_GT(Count(kMarkFont), 0);
    EXPECT_GT(Count(kMark), 0) << "the labels are framed";
}

TEST_F(MRectTest, DraggingAnEdgeMovesAllCorners)
{
    // Grabbing the top edge at (30, 21) and dragging by (5, 5) moves all four corners by that
    // amount. InRect holds for the new box (15, 25)-(55, 85) and fails once the given rectangle
    // loses a pixel on any tested side.
    Drag(*rect, {30, 21}, {35, 26});
    EXPECT_EQ(rect->p1, (TPoint{55, 85}));
    EXPECT_EQ(rect->p2, (TPoint{15, 25}));
    EXPECT_EQ(rect->p3, (TPoint{55, 25}));
    EXPECT_EQ(rect->p4, (TPoint{15, 85}));
    EXPECT_TRUE(rect->InRect(15, 25, 55, 85));
    EXPECT_FALSE(rect->InRect(16, 25, 55, 85));
    EXPECT_FALSE(rect->InRect(15, 25, 55, 84));
}

TEST_F(MRectTest, LabelsAreDraggedApart)
{
    // Draw is needed first so that label 1 has text and a box. The press at (45, 90) falls in that
    // box, so the 20 px drag goes to labelOffset1 alone.
    rect->Draw(DRAW_NORMAL);
    Drag(*rect, {45, 90}, {45, 110}); // label 1 "W:40" lies at (30, 80)
    EXPECT_EQ(rect->labelOffset1, (TPoint{0, 20}));
    EXPECT_EQ(rect->labelOffset2, (TPoint{0, 0}));
    EXPECT_EQ(rect->p1, (TPoint{50, 80}));
}

TEST_F(MRectTest, MagnifierShowsTheEdges)
{
    QImage zoomImage(100, 100, QImage::Format_RGB32);
    zoomImage.fill(ToQRgb(kBackground));
    TCanvas zoomCanvas(&zoomImage);
    MShape::SetZoomCanvas(&zoomCanvas, {0, 0});
    auto small = MRect::Create(&canvas, 2, 2, 5, 4);
    small->selected = false;
    small->marked = false;
    small->Draw(DRAW_NORMAL);
    // Row 2 from x 2 to 5 is row 7 from x 7 to 16 in the magnifier.
    EXPECT_EQ(Row(zoomImage, 7, 6, 17), ".nnnnnnnnnn.");
    // The magnifier maps a pixel v to the cell centre 3v + 1, so the bottom edge at y 4 is row 13,
    // as the top edge at y 2 is row 7.
    EXPECT_EQ(Row(zoomImage, 13, 6, 17), ".nnnnnnnnnn.");
}

TEST_F(MRectTest, RecordRoundTripGrowsAnOddSizeByOnePixel)
{
    // A 7 px side has no whole midpoint. The record shows it rounded to 4, while GetCenter
    // truncates to 3. ReadData rebuilds from centre 4 and half of 7, 3.5, rounded to 4, giving
    // corners 0 and 8, one pixel wider.
    auto seven = MRect::Create(&canvas, 0, 0, 7, 7);
    MData data;
    ASSERT_TRUE(seven->ToData(data, false));
    EXPECT_EQ(data.point.GetCaption(), "Center Point");
    EXPECT_EQ(data.length[0].GetCaption(), "Width");
    EXPECT_EQ(data.length[1].GetCaption(), "Height");
    EXPECT_EQ(data.point.GetTextX(), "4") << "the rounded midpoint";
    EXPECT_EQ(seven->GetCenter(), (TPoint{3, 3})) << "the truncated one";
    EXPECT_EQ(data.length[0].GetText(), "7");
    EXPECT_TRUE(seven->ReadData(data));
    EXPECT_EQ(seven->p1, (TPoint{0, 0}));
    EXPECT_EQ(seven->p2, (TPoint{8, 8}));
    EXPECT_EQ(seven->p3, (TPoint{0, 8}));
    EXPECT_EQ(seven->p4, (TPoint{8, 0}));

    // An edited record makes p1 the upper left corner.
    MData edit;
    // The centre is (30, 50). A height of 20 gives half 10, so y runs from 40 to 60, and p1
    // becomes the upper left (10, 40).
    edit.SetImageHeight(100);
    ASSERT_TRUE(rect->ToData(edit, false));
    EXPECT_EQ(edit.point.GetTextY(), "50");
    edit.length[1].SetText("20");
    EXPECT_TRUE(rect->FromData(edit));
    EXPECT_EQ(rect->p1, (TPoint{10, 40}));
    EXPECT_EQ(rect->p2, (TPoint{50, 60}));
}

TEST_F(MRectTest, BlankRecordShowsZerosAndIsNotReadBack)
{
    MData data;
    // Written blank, the record shows zeros but keeps its captions. FromData refuses the untouched
    // record, and the rectangle keeps its corners.
    ASSERT_TRUE(rect->ToData(data, true));
    EXPECT_EQ(data.point.GetTextX(), "0");
    EXPECT_EQ(data.length[0].GetText(), "0");
    EXPECT_EQ(data.length[1].GetText(), "0");
    EXPECT_EQ(data.length[1].GetCaption(), "Height");
    EXPECT_FALSE(rect->FromData(data));
    EXPECT_EQ(rect->p1, (TPoint{50, 80}));
}

TEST_F(MRectTest, DerivesItsCentre)
{
    // There is one derivation, the centre point at (30, 50). Derivations are counted from 1, and
    // index 2 gives nothing.
    EXPECT_EQ(rect->DeriveCaptions(), std::vector<std::string>{"Create Center Point"});
    auto centre = rect->DeriveShapes(&canvas, 1);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(centre[0]->GetKind(), KIND_POINT);
    EXPECT_EQ(centre[0]->p1, (TPoint{30, 50}));
    EXPECT_TRUE(rect->DeriveShapes(&canvas, 2).empty());
}

TEST_F(MRectTest, CoordinatesFarOutsideThePictureSaturate)
{
    // A width of 1e12 px cannot be placed. FromData leaves the corners as they were, while
    // ReadData builds anyway and the x values reach the ends of the int range. The calls that
    // follow need only complete at those extremes.
    MData data;
    ASSERT_TRUE(rect->ToData(data, false));
    data.length[0].SetText("1e12");
    const TPoint before = rect->p1;
    EXPECT_FALSE(rect->FromData(data)) << "a typed width beyond reach is refused";
    EXPECT_EQ(rect->p1, before);
    // Rebuilt all the same, the coordinates saturate.
    EXPECT_TRUE(rect->ReadData(data));
    EXPECT_LT(rect->p1.x, -2'000'000'000);
    EXPECT_EQ(rect->p2.x, INT_MAX);
    rect->Draw(DRAW_ACTIVE);
    rect->Move(INT_MAX, INT_MIN);
    Drag(*rect, rect->p3, {INT_MIN, INT_MAX});
    rect->GetResults();
}

} // namespace
