/*
 * Checks how MData turns pixel values into editable texts and back. It covers a point, two lengths
 * and two angles. Texts are in the unit set by Calibrate, and y is counted upward from the height
 * given to SetImageHeight. With the third argument true, an angle is shown as 360 minus its
 * degrees. Typed texts are truncated towards zero, a decimal comma is accepted, and text that is
 * not a number is ignored. MData reports a value as modified only when its text changes, and
 * IsWithinReach checks typed coordinates and lengths against half the int range.
 */
#include "shapes/MData.h"

#include "settings/MParam.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"
#include "tests/shapes/GuiTypesPrinting.h"
#include "tests/shapes/CalibrationFixture.h"

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each TEST_F, so every test starts from a fresh MData and its own
// calibration.
class MDataTest : public CalibrationFixture {
protected:
    MData data;
};

TEST_F(MDataTest, PointIsShownWithYCountedUpwards)
{
    data.SetImageHeight(480);
    // The y text is the height minus the row, 480 - 100 = 380, while GetPoint keeps the pixel
    // itself. A value just set is not modified.
    data.point.SetValue({10, 100}, "Centre", true);
    EXPECT_TRUE(data.point.IsValid());
    EXPECT_EQ(data.point.GetCaption(), "Centre");
    EXPECT_EQ(data.point.GetTextX(), "10");
    EXPECT_EQ(data.point.GetTextY(), "380");
    EXPECT_EQ(data.point.GetPoint(), (TPoint{10, 100}));
    EXPECT_FALSE(data.IsModified());
}

TEST_F(MDataTest, PointTextsAreCalibrated)
{
    Calibrate(0.5, "mm");
    data.SetImageHeight(480);
    data.point.SetValue({11, 101}, "P", true);
    // At 0.5 mm per pixel, x 11 reads 5.5 and y reads (480 - 101) * 0.5 = 189.5. SetText reverses
    // this: 5 / 0.5 = 10, and 480 - 190 / 0.5 = 100.
    EXPECT_EQ(data.point.GetTextX(), "5.5");
    EXPECT_EQ(data.point.GetTextY(), "189.5");
    EXPECT_EQ(data.point.GetPoint(), (TPoint{11, 101}));
    data.point.SetText("5", "190");
    EXPECT_EQ(data.point.GetPoint(), (TPoint{10, 100}));
}

TEST_F(MDataTest, WithoutImageHeightYIsNotMirrored)
{
    // SetImageHeight is never called here, so the y text is the row itself.
    data.point.SetValue({10, 100}, "P", true);
    EXPECT_EQ(data.point.GetTextY(), "100");
    EXPECT_EQ(data.point.GetPoint(), (TPoint{10, 100}));
}

TEST_F(MDataTest, EditedCoordinatesAreTruncatedTowardsZero)
{
    const struct {
        const char* x;
        const char* y;
        TPoint point;
    } cases[] = {
        {"12.7", "380.9", {12, 100}}, // y 380 shown upwards is row 100
        {"-12.7", "480", {-12, 0}},
        {"12,7", "0,5", {12, 480}},   // a decimal comma reads too
    };
    for (const auto& c : cases) {
        data.SetImageHeight(480);
        data.point.SetValue({10, 100}, "P", true);
        // SetImageHeight and SetValue run again on each pass, so every case starts unedited.
        // Traced: "380.9" becomes 380, which is row 480 - 380 = 100. "-12.7" becomes -12, not -13.
        // "0,5" becomes 0, which is row 480.
        data.point.SetText(c.x, c.y);
        EXPECT_TRUE(data.IsModified()) << c.x;
        EXPECT_EQ(data.point.GetPoint(), c.point) << c.x << " " << c.y;
    }
}

// In binary "0.3" / 0.1 is 2.9999999999999996: a value typed as an exact
// multiple of the calibration still lands on its pixel, while a value between
// two pixels is truncated towards zero.
TEST_F(MDataTest, TypedMultiplesOfTheCalibrationLandOnTheirPixel)
{
    const struct {
        double scale;
        const char* x;
        const char* y;
        TPoint point;
    } cases[] = {
        {0.1, "0.3", "0.7", {3, 473}}, // y 7 shown upwards is row 473
        {0.1, "-0.3", "500.3", {-3, -4523}},
        {0.01, "0.29", "1.13", {29, 367}},
        {0.001, "1.001", "2.013", {1001, -1533}},
        {0.1, "0.35", "0.299", {3, 478}}, // between pixels: truncated
        {0.1, "-0.35", "-0.299", {-3, 482}},
    };
    for (const auto& c : cases) {
        Calibrate(c.scale, "mm");
        data.SetImageHeight(480);
        data.point.SetValue({10, 100}, "P", true);
        // At 0.1, "500.3" is 5003 pixels, so the row is 480 - 5003 = -4523. "0.299" is 2.99
        // pixels, truncated to 2, giving row 478. "-0.299" becomes -2, giving row 482.
        data.point.SetText(c.x, c.y);
        EXPECT_EQ(data.point.GetPoint(), c.point) << c.scale << ": " << c.x << " " << c.y;
    }
}

// A typed coordinate or length beyond half the int range in pixels would
// saturate the shape's coordinates; unedited values and angles do not count.
TEST_F(MDataTest, TypedValuesBeyondReachAreNoted)
{
    const struct {
        double scale;
        const char* x;
        const char* length;
        bool withinReach;
    } cases[] = {
        {0, "1073741823", "1073741823", true},
        {0, "1073741824", "1", false},
        {0, "-1073741824", "1", false},
        {0, "1", "1073741824", false},
        {0.0005, "99999999999999", "1", false},
        {0.0005, "1", "99999999999999", false},
        {0.0005, "536870.9", "536870.9", true},
        {0.0005, "536871", "1", false},
    };
    // 1073741823 pixels is the last value in reach. At 0.0005 per pixel, "536870.9" is 1073741800
    // pixels, but "536871" is 1073742000 and out of reach. The angle gets a huge text on every
    // pass yet never decides the result. Clear resets the record before each pass.
    for (const auto& c : cases) {
        Calibrate(c.scale, "mm");
        data.Clear();
        data.point.SetValue({10, 100}, "P", false);
        data.length[0].SetValue(10, "L");
        data.angle[0].SetValue(0, "A", false);
        data.point.SetText(c.x, "5");
        data.length[0].SetText(c.length);
        data.angle[0].SetText("99999999999999");
        EXPECT_EQ(data.IsWithinReach(), c.withinReach) << c.scale << ": " << c.x << " " << c.length;
    }
}

TEST_F(MDataTest, TextsThatAreNoNumbersAreIgnored)
{
    data.point.SetValue({10, 100}, "P", false);
    // Both "abc" and the empty y text are refused, so the edit texts keep what was there. Later,
    // "twelve" leaves the "12" accepted just before it.
    data.point.SetText("abc", "5");
    data.point.SetText("5", "");
    EXPECT_EQ(data.point.GetEditX(), "10");
    EXPECT_EQ(data.point.GetEditY(), "100");
    data.length[0].SetValue(10, "L");
    data.length[0].SetText("12");
    data.length[0].SetText("twelve");
    EXPECT_EQ(data.length[0].GetEdit(), "12");
    data.angle[0].SetValue(30, "A", false);
    data.angle[0].SetText("1.2.3");
    EXPECT_EQ(data.angle[0].GetEdit(), "30");
}

TEST_F(MDataTest, UnchangedValuesComeBackExactlyNotFromTheirRoundedTexts)
{
    data.length[0].SetValue(10.123456, "L");
    // The text is rounded to four decimals, but GetValue returns the stored double. The angle's
    // text is 360 - 30.123456, rounded, and its value comes back within 1e-12.
    EXPECT_EQ(data.length[0].GetText(), "10.1235");
    EXPECT_EQ(data.length[0].GetValue(), 10.123456);
    data.angle[0].SetValue(30.123456, "A", true);
    EXPECT_EQ(data.angle[0].GetText(), "329.88");
    EXPECT_NEAR(data.angle[0].GetValue(), 30.123456, 1e-12);
}

TEST_F(MDataTest, LengthsAreCalibratedBothWays)
{
    Calibrate(0.5, "mm");
    data.length[1].SetValue(10, "Radius");
    // A length of 10 pixels reads 10 * 0.5 = "5", and a typed "7.5" is stored as 7.5 / 0.5 = 15
    // pixels.
    EXPECT_EQ(data.length[1].GetText(), "5");
    data.length[1].SetText("7.5");
    EXPECT_TRUE(data.length[1].IsModified());
    EXPECT_EQ(data.length[1].GetValue(), 15.0);
}

TEST_F(MDataTest, EditingATextToTheSameTextIsNoChange)
{
    data.length[0].SetValue(10, "L");
    // The comparison is on text. "10" matches the text already shown, so nothing changes, while
    // "10.0" is the same number with a different text and counts as modified.
    data.length[0].SetText("10");
    EXPECT_FALSE(data.length[0].IsModified());
    EXPECT_FALSE(data.IsModified());
    data.length[0].SetText("10.0"); // the same number, but typed
    EXPECT_TRUE(data.IsModified());
}

TEST_F(MDataTest, AnglesAreShownCountedTheOtherWayRound)
{
    const struct {
        double degrees;
        const char* text;
    } cases[] = {
        {30, "330"}, {0, "0"}, {90, "270"}, {270, "90"}, {359.999, "0"}, {12.345, "347.66"},
    };
    // With true, 30 reads 330. Zero reads "0", not "360", and 359.999 also rounds to "0". A typed
    // "45" on such an angle is stored as 360 - 45 = 315.
    for (const auto& c : cases) {
        data.angle[0].SetValue(c.degrees, "A", true);
        EXPECT_EQ(data.angle[0].GetText(), c.text) << c.degrees;
        EXPECT_NEAR(data.angle[0].GetValue(), c.degrees, 1e-12) << c.degrees;
    }
    data.angle[0].SetValue(30, "A", true);
    EXPECT_EQ(data.angle[0].GetValue(), 30.0);
    data.angle[1].SetValue(30, "A", true);
    data.angle[1].SetText("45");
    EXPECT_EQ(data.angle[1].GetValue(), 315.0);
}

TEST_F(MDataTest, AnglesAreNotCalibrated)
{
    Calibrate(0.5, "mm");
    data.angle[0].SetValue(30, "A", false);
    // With the third argument false, the angle is neither reversed nor scaled by the 0.5
    // calibration.
    EXPECT_EQ(data.angle[0].GetText(), "30");
}

TEST_F(MDataTest, ABlankRecordShowsZeros)
{
    data.SetImageHeight(480);
    data.point.SetValue({0, 0}, "Start", false);
    data.length[0].SetValue(0, "Length");
    data.angle[0].SetValue(0, "Angle", false);
    EXPECT_EQ(data.point.GetTextX(), "0");
    EXPECT_EQ(data.point.GetTextY(), "0");
    EXPECT_EQ(data.length[0].GetText(), "0");
    EXPECT_EQ(data.angle[0].GetText(), "0");
}

TEST_F(MDataTest, ClearInvalidatesEveryValueAndMakesTheRecordEditable)
{
    data.point.SetValue({1, 2}, "P", false);
    data.length[0].SetValue(3, "L");
    data.length[1].SetValue(4, "L");
    data.angle[0].SetValue(5, "A", false);
    data.angle[1].SetValue(6, "A", false);
    data.angle[1].SetText("7");
    // The angle is edited and editing is switched off before Clear, so the test shows that Clear
    // drops the edit and turns editing back on.
    data.SetEditable(false);
    data.Clear();
    EXPECT_FALSE(data.point.IsValid());
    EXPECT_FALSE(data.length[0].IsValid());
    EXPECT_FALSE(data.length[1].IsValid());
    EXPECT_FALSE(data.angle[0].IsValid());
    EXPECT_FALSE(data.angle[1].IsValid());
    EXPECT_FALSE(data.IsModified()); // an invalid value is never modified
    EXPECT_TRUE(data.IsEditable());
}

TEST_F(MDataTest, AnyEditedValueModifiesTheRecord)
{
    for (int which = 0; which < 5; ++which) {
        data.Clear();
        data.point.SetValue({1, 2}, "P", false);
        data.length[0].SetValue(3, "L");
        data.length[1].SetValue(4, "L");
        data.angle[0].SetValue(5, "A", false);
        data.angle[1].SetValue(6, "A", false);
        EXPECT_FALSE(data.IsModified());
        switch (which) {
        // Each case changes a single text. The point's y goes from "2" to "3", because there is no
        // image height to mirror it.
        case 0: data.point.SetText("1", "3"); break;
        case 1: data.length[0].SetText("9"); break;
        case 2: data.length[1].SetText("9"); break;
        case 3: data.angle[0].SetText("9"); break;
        case 4: data.angle[1].SetText("9"); break;
        }
        EXPECT_TRUE(data.IsModified()) << which;
    }
}

} // namespace
