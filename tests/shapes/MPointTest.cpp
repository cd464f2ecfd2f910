/*
 * Tests MPoint against a fake canvas. A single press creates the point, and with drag drawing the
 * release does not move it. A press within the hit tolerance starts a move, never a reshape. The
 * point draws as an X whose arms grow by a pixel when active. ToData and FromData exchange it with
 * an MData record, with y mirrored by the image height and values in the calibrated unit.
 */
#include "ShapeTestSupport.h"

#include "shapes/MData.h"
#include "shapes/MPoint.h"

namespace {

class MPointTest : public ShapeFixture {
protected:
    // A point finished at (40, 50).
    std::unique_ptr<MPoint> point = MPoint::Create(&canvas, 40, 50);
};

TEST_F(MPointTest, OneClickMakesAPoint)
{
    MPoint fresh(&canvas);
    EXPECT_EQ(fresh.GetKind(), KIND_POINT);
    // Moving the mouse before any click leaves the shape creating. The press finishes it with one
    // click. The release returns (0, 0) and does not move the point.
    fresh.MouseMove(Qt::NoModifier, 5, 5);
    EXPECT_EQ(fresh.state, STATE_CREATING);
    fresh.MouseDown(Qt::LeftButton, Qt::NoModifier, 12, 34);
    EXPECT_EQ(fresh.state, STATE_CREATED);
    EXPECT_EQ(fresh.GetEditState(), EDIT_IDLE);
    EXPECT_EQ(fresh.clicks, 1);
    EXPECT_EQ(fresh.p1, (TPoint{12, 34}));
    EXPECT_EQ(fresh.MouseUp(Qt::LeftButton, Qt::NoModifier, 20, 20), (TPoint{0, 0}));
    EXPECT_EQ(fresh.p1, (TPoint{12, 34}));
}

TEST_F(MPointTest, DragDrawingTakesThePressNotTheRelease)
{
    param->SetBool(OPT_DRAG_DRAW, true, false);
    MPoint fresh(&canvas);
    fresh.MouseDown(Qt::LeftButton, Qt::NoModifier, 12, 34);
    // The release at (20, 20) is ignored, and the point stays at the press.
    fresh.MouseUp(Qt::LeftButton, Qt::NoModifier, 20, 20);
    EXPECT_EQ(fresh.p1, (TPoint{12, 34}));
    EXPECT_EQ(fresh.clicks, 1);
}

TEST_F(MPointTest, ResultsAreTypeAndNameOnly)
{
    point->number = 3;
    EXPECT_EQ(point->GetResults(), (std::vector<MItem>{{"Point", "P3"}}));
    EXPECT_EQ(point->GetCenter(), (TPoint{40, 50}));
    EXPECT_TRUE(point->DeriveCaptions().empty());
}

TEST_F(MPointTest, IsHitWithinTheToleranceAndOnePixelMore)
{
    const struct {
        int dx, dy, hit;
    } cases[] = {
        {0, 0, HIT_BODY}, {4, 4, HIT_BODY}, {-4, -4, HIT_BODY}, {4, -4, HIT_BODY},
        {5, 0, HIT_NONE}, {0, -5, HIT_NONE}, {5, 5, HIT_NONE},
    };
    // Offsets up to 4 on each axis hit, and 5 misses. With active width 0, only an offset of one
    // pixel still hits.
    for (const auto& c : cases)
        EXPECT_EQ(point->HitTest(40 + c.dx, 50 + c.dy), c.hit) << c.dx << "," << c.dy;

    param->SetActiveWidth(0);
    EXPECT_EQ(point->HitTest(41, 51), HIT_BODY);
    EXPECT_EQ(point->HitTest(42, 50), HIT_NONE);
}

TEST_F(MPointTest, IsMovedNeverReshaped)
{
    point->MouseDown(Qt::LeftButton, Qt::NoModifier, 42, 52);
    EXPECT_EQ(point->GetEditState(), EDIT_MOVE);
    EXPECT_EQ(point->GetCursor(EDIT_MOVE), crCross);
    // The press at (42, 52) lies within tolerance, so a move starts. MouseMove already shifts p1
    // by (10, -5) during the preview, and MouseUp returns (0, 0).
    point->MouseMove(Qt::NoModifier, 52, 47);
    EXPECT_EQ(point->p1, (TPoint{50, 45}));
    // The preview of the moved point, in the normal colour.
    EXPECT_EQ(At(47, 42), 'n');
    EXPECT_EQ(At(50, 45), 'b');
    EXPECT_EQ(point->MouseUp(Qt::LeftButton, Qt::NoModifier, 52, 47), (TPoint{0, 0}));
    EXPECT_EQ(point->GetEditState(), EDIT_IDLE);
    EXPECT_EQ(point->p1, (TPoint{50, 45}));
}

TEST_F(MPointTest, CursorIsTheCrossOverThePoint)
{
    EXPECT_EQ(point->GetCursor(HIT_BODY), crCross);
    EXPECT_EQ(point->GetCursor(HIT_NONE), crDefault);
    EXPECT_EQ(point->GetCursor(HIT_LABEL), crSizeAll);
}

TEST_F(MPointTest, LiesInARectangleBordersIncluded)
{
    // The borders are included: a rectangle made of the point alone still contains it.
    EXPECT_TRUE(point->InRect(40, 50, 40, 50));
    EXPECT_TRUE(point->InRect(0, 0, 100, 100));
    EXPECT_FALSE(point->InRect(41, 0, 100, 100));
    EXPECT_FALSE(point->InRect(0, 0, 100, 49));
}

TEST_F(MPointTest, DrawsAnXWithTheCentreInTheBrushColour)
{
    point->selected = false;
    point->Draw(DRAW_NORMAL);
    // Normally the arms end 3 pixels from the centre, which is drawn in the brush colour. Active,
    // they reach 4.
    EXPECT_EQ(Row(47, 36, 44), ".n.....n.");
    EXPECT_EQ(Row(50, 36, 44), "....b....");
    EXPECT_EQ(Row(53, 36, 44), ".n.....n.");
    EXPECT_EQ(Row(54, 36, 44), ".........");

    // Highlighted it grows by one pixel.
    image.fill(ToQRgb(kBackground));
    point->Draw(DRAW_ACTIVE);
    EXPECT_EQ(Row(46, 35, 45), ".a.......a.");
    EXPECT_EQ(Row(50, 35, 45), ".....b.....");
}

TEST_F(MPointTest, NameIsDrawnUnlessTurnedOff)
{
    param->SetBool(OPT_MARK_BG, true, false);
    point->Draw(DRAW_NORMAL);
    // With OPT_MARK_BG, the name's background shows up and to the left of the point. With
    // OPT_VIEW_NAME off, nothing is drawn there.
    EXPECT_EQ(At(25, 35), 'g');
    image.fill(ToQRgb(kBackground));
    param->SetBool(OPT_VIEW_NAME, false, false);
    point->Draw(DRAW_NORMAL);
    EXPECT_EQ(At(25, 35), '.');
}

TEST_F(MPointTest, RecordShowsYCountedUpwardsAndRebuildsTheEditedPoint)
{
    MData data;
    data.SetImageHeight(100);
    ASSERT_TRUE(point->ToData(data, false));
    EXPECT_EQ(data.point.GetCaption(), "Center Point");
    EXPECT_EQ(data.point.GetTextX(), "40");
    EXPECT_EQ(data.point.GetTextY(), "50");
    EXPECT_FALSE(point->FromData(data)) << "unedited";

    point->p1 = {10, 30};
    ASSERT_TRUE(point->ToData(data, false));
    // With height 100, row 30 reads "70". Typed "12.7" and "80" give x 12 and row 100 - 80 = 20.
    // Earlier, the unedited record was refused.
    EXPECT_EQ(data.point.GetTextY(), "70");
    data.point.SetText("12.7", "80");
    EXPECT_TRUE(point->FromData(data));
    EXPECT_EQ(point->p1, (TPoint{12, 20}));

    ASSERT_TRUE(point->ToData(data, true));
    EXPECT_EQ(data.point.GetTextX(), "0");
    EXPECT_EQ(data.point.GetTextY(), "0");
}

TEST_F(MPointTest, RecordIsInTheCalibratedUnit)
{
    Calibrate(0.5, "mm");
    MData data;
    ASSERT_TRUE(point->ToData(data, false));
    // 40 * 0.5 = 20. Typed values are divided back: 30 / 0.5 = 60 and 25 / 0.5 = 50, with no
    // mirroring since no height is set.
    EXPECT_EQ(data.point.GetTextX(), "20");
    data.point.SetText("30", "25");
    EXPECT_TRUE(point->FromData(data));
    EXPECT_EQ(point->p1, (TPoint{60, 50}));
}

// Typed at 0.1 mm per pixel, "0.3" divides to 2.9999999999999996 pixels: the
// point still lands on pixel 3.
TEST_F(MPointTest, ACoordinateTypedAsAMultipleOfTheCalibrationLandsOnItsPixel)
{
    Calibrate(0.1, "mm");
    MData data;
    data.SetImageHeight(100);
    ASSERT_TRUE(point->ToData(data, false));
    // "0.7" is 7 pixels, so the row is 100 - 7 = 93.
    data.point.SetText("0.3", "0.7");
    EXPECT_TRUE(point->FromData(data));
    EXPECT_EQ(point->p1, (TPoint{3, 93}));
}

TEST_F(MPointTest, ACoordinateBeyondReachLeavesThePointWhereItWas)
{
    Calibrate(0.5, "um");
    MData data;
    ASSERT_TRUE(point->ToData(data, false));
    // At 0.5 per pixel the typed x is about 2e14 pixels, beyond reach, so FromData refuses it and
    // p1 stays at (40, 50).
    data.point.SetText("99999999999999", "25");
    EXPECT_FALSE(point->FromData(data));
    EXPECT_EQ(point->p1, (TPoint{40, 50}));
}

} // namespace
