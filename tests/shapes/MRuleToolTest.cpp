/*
 * Tests the ruler tool that turns pixel measures into text in the calibrated unit and typed text
 * back into pixels. The fixture's Calibrate sets a scale in calibration units a pixel, the
 * calibration unit and a display unit. FormatLength, FormatValue and FormatArea multiply by the
 * scale, or its square for areas, and by the factor from calibration to display unit, then round
 * to the toolbox's decimals. A scale of 0 counts as uncalibrated, so pixels are shown.
 */
#include "shapes/MRuleTool.h"

#include "settings/MParam.h"
#include "shapes/MTool.h"
#include "tests/shapes/CalibrationFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MRuleToolTest : public CalibrationFixture {
protected:
    // GetInstance returns the same object on every call, so settings made through it, such as
    // SetShowUnit, carry into later calls.
    MRuleTool* rule = MRuleTool::GetInstance();
};

TEST_F(MRuleToolTest, NotCalibratedCountsPixels)
{
    // Uncalibrated, the scale is 1 and the unit px. FormatValue gives the bare number, and areas
    // take px*px.
    EXPECT_EQ(rule->GetScale(), 1.0);
    EXPECT_EQ(rule->GetUnitName(), "px");
    EXPECT_EQ(rule->FormatLength(10), "10 px");
    EXPECT_EQ(rule->FormatValue(10), "10");
    EXPECT_EQ(rule->FormatArea(12), "12 px*px");
    // A unit without a scale is no calibration.
    Calibrate(0, "mm", "um");
    EXPECT_EQ(rule->GetUnitName(), "px");
    EXPECT_EQ(rule->GetUnitFactor(), 1.0);
    EXPECT_EQ(rule->FormatLength(10), "10 px");
}

TEST_F(MRuleToolTest, UnitFactorsFromTheCalibrationUnitToTheDisplayUnit)
{
    // The table converts 1000 px at 0.01 mm, which is 10 mm, into each display unit. In inch that
    // is 10 / 25.4, shown as 0.3937 at four decimals. An empty, px or upper-case display unit
    // falls back to the calibration unit with factor 1.
    const struct {
        const char* unit;
        const char* userUnit;
        double factor;
        const char* unitName;
        const char* thousandPixels; // at 0.01 mm (10 um) per pixel
    } cases[] = {
        {"mm", "mm", 1.0, "mm", "10 mm"},
        {"mm", "um", 1000.0, "um", "10000 um"},
        {"mm", "inch", 0.03937007874015748, "inch", "0.3937 inch"},
        {"mm", "mil", 39.37007874015748, "mil", "393.7008 mil"},
        {"mm", "u''", 39370.07874015748, "u''", "393700.7874 u''"},
        {"mm", "", 1.0, "mm", "10 mm"},
        {"mm", "px", 1.0, "mm", "10 mm"},
        {"mm", "MM", 1.0, "mm", "10 mm"},
        {"um", "mm", 0.001, "mm", "10 mm"},
        {"um", "um", 1.0, "um", "10000 um"},
        {"um", "inch", 3.9370078740157485e-05, "inch", "0.3937 inch"},
        {"um", "mil", 0.03937007874015748, "mil", "393.7008 mil"},
        {"um", "u''", 39.37007874015748, "u''", "393700.7874 u''"},
        {"um", "", 1.0, "um", "10000 um"},
        {"inch", "mm", 1.0, "mm", "10 mm"}, // no calibration dialog offers inch
        {"", "", 1.0, "", "10 "},
    };
    for (const auto& c : cases) {
        // A micrometre calibration uses 10 um a pixel, the same 0.01 mm, so every row measures the
        // same distance.
        const bool micrometres = std::string(c.unit) == "um";
        Calibrate(micrometres ? 10.0 : 0.01, c.unit, c.userUnit);
        EXPECT_EQ(rule->GetUnitFactor(), c.factor) << c.unit << " to " << c.userUnit;
        EXPECT_EQ(rule->GetUnitName(), c.unitName) << c.unit << " to " << c.userUnit;
        EXPECT_EQ(rule->FormatLength(1000), c.thousandPixels) << c.unit << " to " << c.userUnit;
    }
}

TEST_F(MRuleToolTest, CalibrationIsReadAnewOnEveryCall)
{
    // GetScale folds in the unit factor: 0.01 mm × 1000 = 10 um a pixel, so 10 px reads 100 um.
    // The next calibration takes effect on the very next call.
    Calibrate(0.01, "mm", "um");
    EXPECT_EQ(rule->GetScale(), 10.0);
    EXPECT_EQ(rule->FormatLength(10), "100 um");
    EXPECT_EQ(rule->FormatValue(10), "100");
    Calibrate(0.02, "mm", "");
    EXPECT_EQ(rule->FormatLength(10), "0.2 mm");
}

TEST_F(MRuleToolTest, KeptValueTextFollowsTheValueTheCalibrationAndTheDecimals)
{
    // The same MKeptText passes through each call, and every result matches a fresh formatting.
    // 12.5 px at 0.01 mm is 0.125 mm, which rounds to 0.1 at one decimal and to -0.1 when
    // negative. NaN prints as NAN.
    MKeptText kept;
    EXPECT_EQ(rule->FormatValue(10, kept), "10");
    EXPECT_EQ(rule->FormatValue(10, kept), "10");
    EXPECT_EQ(rule->FormatValue(12.5, kept), "12.5");
    Calibrate(0.01, "mm", "um");
    EXPECT_EQ(rule->FormatValue(12.5, kept), "125");
    Calibrate(0.01, "mm", "mm");
    EXPECT_EQ(rule->FormatValue(12.5, kept), "0.125");
    MTool::GetInstance()->SetDecimals(1);
    EXPECT_EQ(rule->FormatValue(12.5, kept), "0.1");
    EXPECT_EQ(rule->FormatValue(std::nan(""), kept), "NAN");
    EXPECT_EQ(rule->FormatValue(-12.5, kept), "-0.1");
    MTool::GetInstance()->SetDecimals(4);
    EXPECT_EQ(rule->FormatValue(-12.5, kept), rule->FormatValue(-12.5));
}

TEST_F(MRuleToolTest, AreasUseTheSquareOfTheScale)
{
    // At 0.5 mm a pixel, one square pixel is 0.25 mm*mm, so 200 make 50. At 10 um a pixel, each
    // square pixel is 100 um*um.
    Calibrate(0.5, "mm");
    EXPECT_EQ(rule->FormatArea(200), "50 mm*mm");
    Calibrate(0.01, "mm", "um");
    EXPECT_EQ(rule->FormatArea(3), "300 um*um");
}

TEST_F(MRuleToolTest, WithoutUnitsLengthsAndAreasAreBareNumbers)
{
    Calibrate(0.5, "mm");
    // With units hidden, lengths and areas lose the unit name and its space.
    rule->SetShowUnit(false);
    EXPECT_EQ(rule->FormatLength(10), "5");
    EXPECT_EQ(rule->FormatArea(200), "50");
    rule->SetShowUnit(true);
    EXPECT_EQ(rule->FormatLength(10), "5 mm");
}

TEST_F(MRuleToolTest, TextsFollowTheToolboxDecimalsAndRoundTiesAwayFromZero)
{
    // 5 px × 0.5 = 2.5 mm rounds to 3 with no decimals, and -2.5 rounds to -3. 1/3 px is 0.1666…
    // mm, which gives 0.17 at two decimals. Nine decimals requested still yield five digits here.
    Calibrate(0.5, "mm");
    MTool::GetInstance()->SetDecimals(0);
    EXPECT_EQ(rule->FormatLength(5), "3 mm");
    EXPECT_EQ(rule->FormatLength(-5), "-3 mm");
    MTool::GetInstance()->SetDecimals(2);
    EXPECT_EQ(rule->FormatLength(1.0 / 3), "0.17 mm");
    MTool::GetInstance()->SetDecimals(9);
    EXPECT_EQ(rule->FormatValue(1.0 / 3), "0.16667");
}

TEST_F(MRuleToolTest, TypedValuesGoBackToPixels)
{
    // TextToLength divides the typed number by the scale. At 0.5 mm, "12,5" is read with a decimal
    // comma as 12.5 mm, which is 25 px. Unreadable or empty text gives 0. At 10 um a pixel shown
    // in um, 100 um is 10 px.
    EXPECT_EQ(rule->TextToLength("12.5"), 12.5);
    Calibrate(0.5, "mm");
    EXPECT_EQ(rule->TextToLength("12,5"), 25.0);
    EXPECT_EQ(rule->TextToLength("-3"), -6.0);
    EXPECT_EQ(rule->TextToLength("abc"), 0.0);
    EXPECT_EQ(rule->TextToLength(""), 0.0);
    Calibrate(0.01, "mm", "um");
    EXPECT_EQ(rule->TextToLength("100"), 10.0);
}

// A typed value is the number it reads: "0.3" at 0.1 mm a pixel divides to
// 2.9999999999999996 in binary, yet is 3 pixels; whole and half pixels come
// back exactly, other values as they divide.
TEST_F(MRuleToolTest, TypedWholeAndHalfPixelsComeBackExactly)
{
    const struct {
        double scale;
        const char* unit;
        const char* userUnit;
        const char* text;
        double pixels;
    } cases[] = {
        {0.1, "mm", "", "0.3", 3},
        {0.1, "mm", "", "0.7", 7},
        {0.1, "mm", "", "-0.3", -3},
        {0.1, "mm", "", "0.15", 1.5},
        {0.1, "mm", "", "0.35", 3.5},
        {0.01, "mm", "", "0.29", 29},
        {0.05, "mm", "", "0.35", 7},
        {0.001, "mm", "", "2.013", 2013},
        {0.1, "mm", "um", "300", 3},
        {0.1, "mm", "", "0.123", 0.123 / 0.1},
        {0.1, "mm", "", "0.30001", 0.30001 / 0.1},
    };
    for (const auto& c : cases) {
        Calibrate(c.scale, c.unit, c.userUnit);
        // For example, 0.29 mm at 0.01 mm a pixel gives 29 px, and 300 um at 0.1 mm gives 3.
        EXPECT_EQ(rule->TextToLength(c.text), c.pixels) << c.text << " at " << c.scale;
    }
}

TEST(MRuleToolUnits, UnitNamesAndMillimetres)
{
    const struct {
        const char* unit;
        bool isUnit;
        double millimetres;
    } cases[] = {
        {"mm", true, 1.0},       {"um", true, 0.001},  {"inch", true, 25.4}, {"mil", true, 0.0254},
        {"u''", true, 2.54e-05}, {"px", false, 1.0},   {"", false, 1.0},     {"MM", false, 1.0},
        {"cm", false, 1.0},
    };
    for (const auto& c : cases) {
        // Only the five lower-case names are units. UnitToMillimetre gives 1 for any other name,
        // including px, the empty name, MM and cm.
        EXPECT_EQ(MRuleTool::IsUnitName(c.unit), c.isUnit) << c.unit;
        EXPECT_EQ(MRuleTool::UnitToMillimetre(c.unit), c.millimetres) << c.unit;
    }
}

TEST(MRuleToolInstance, IsCreatedOnceWithUnitsShown)
{
    MRuleTool* rule = MRuleTool::GetInstance();
    EXPECT_EQ(rule, MRuleTool::GetInstance());
    rule->SetShowUnit(false);
    // After the reset, the pointer taken before it is expected to read units as shown again.
    MRuleTool::ResetInstanceForTesting();
    EXPECT_TRUE(rule->GetShowUnit());
}

} // namespace
