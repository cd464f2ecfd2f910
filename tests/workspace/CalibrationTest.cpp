// Calibration: ruler lines drawn on the raw picture, true lengths typed in the
// calibration window, the current and the named ruler in the parameter store,
// the one scale every measured value is converted with, and the picture
// resampled when the two directions differ.
#include "WorkspaceFixture.h"
#include "tests/support/FirebirdDatabase.h"

#include "platform/gui/TBitmap.h"
#include "platform/gui/TPaintBox.h"
#include "shapes/MLine.h"
#include "workspace/MRuleHoriVert.h"
#include "tests/support/WindowPlace.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QLocale>
#include <QTest>

#include <clocale>

namespace {

// A mouse move with no button held, delivered to the widget itself (a
// synthesized system move needs a window the offscreen platform has exposed).
void MoveMouse(QWidget* widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(position), widget->mapToGlobal(QPointF(position)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move synchronously, so the rubber band is already drawn when the next
    // check reads the pixels.
    QApplication::sendEvent(widget, &move);
}

// Qt's default locale German, and the C library's numbers too where the
// system has that locale; both put back when the test ends.
class GermanLocale {
public:
    GermanLocale()
    {
        // Qt's locale is set first. If setlocale returns null, the C library lacks that locale and
        // only Qt's numbers follow German.
        QLocale::setDefault(QLocale(QLocale::German));
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed: only Qt's locale is German";
    }
    ~GermanLocale()
    {
        // This undoes the constructor's two steps in reverse order.
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(Saved);
    }
    // Copying is deleted so that exactly one object restores the saved locale.
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

private:
    // Members are initialised before the constructor body runs, so Saved holds the default locale
    // as it was before German was set.
    QLocale Saved;
};

class Calibration : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The forms are started only after the base SetUp has reset the singletons. English is
        // chosen so that status messages and captions can be compared with English text.
        StartForms();
        FormMeasure->SetLanguage(LAN_ENGLISH, false);
    }

    static TFormRuleHoriVert& Dialog() { return *FormRuleHoriVert; }
    static MParam& Param() { return *MParam::GetInstance(); }

    // Option reads the value held in memory, while Stored and StoredOption read the record written
    // to the store. The tests use both to tell "in force" from "kept".
    static std::string Option(int id)
    {
        std::string text;
        Param().GetText(id, text);
        return text;
    }

    static std::string Stored(const std::string& configName, const std::string& optionName)
    {
        return StoredRecord(configName, optionName);
    }

    static std::string StoredOption(int id) { return Stored("DEFAULT", std::to_string(id)); }

    // Messages are shown in status panel 2.
    static QString StatusMessage() { return FormMeasure->StatusPanels[2]->text(); }

    // Two clicks on the paint box with a move between them.
    static void DrawRuleLine(TPoint from, TPoint to)
    {
        TPaintBox* box = FormMeasure->ImagePaint;
        // The first click starts the ruler line, the move drives the rubber band, and the second
        // click ends the line at `to`.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, from.y));
        MoveMouse(box, QPoint(to.x, to.y));
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(to.x, to.y));
    }

    // The usual road: the rule command, a horizontal line, its value and
    // Enter (which arms the vertical line), the vertical line, its value,
    // Confirm.
    static void Calibrate(int horiPixels, const QString& horiValue, int vertPixels, const QString& vertValue)
    {
        FormMeasure->MenuRule->trigger();
        // Only the horizontal extent counts. A line from (10, 210) to (210, 90) reads "200 px" in
        // RulerLinesMeasureTheRawPicture, so the 3-pixel rise here does not change horiPixels.
        DrawRuleLine({10, 20}, {10 + horiPixels, 23}); // stays horizontal
        QTest::keyClicks(Dialog().EditValueHori, horiValue);
        QTest::keyClick(Dialog().EditValueHori, Qt::Key_Return);
        DrawRuleLine({30, 40}, {34, 40 + vertPixels}); // stays vertical
        QTest::keyClicks(Dialog().EditValueVert, vertValue);
        QTest::mouseClick(Dialog().BBConfirm, Qt::LeftButton);
    }
};

TEST_F(Calibration, TwoHundredPixelsAsTwoMillimetresMakeALineOfAHundredPixelsOneMillimetre)
{
    // Traced: 2 mm over 200 pixels is 0.01 mm per pixel in each direction. Equal directions give
    // no aspect change, and a 100-pixel line then measures 1 mm.
    Calibrate(200, "2", 200, "2");

    EXPECT_EQ(Option(OPT_RULE_VALUE_HORI), "0.01");
    EXPECT_EQ(Option(OPT_RULE_VALUE_VERT), "0.01");
    EXPECT_EQ(Option(OPT_RULE_UNIT_HORI), "mm");
    EXPECT_EQ(Option(OPT_RULE_UNIT_VERT), "mm");
    EXPECT_EQ(Option(OPT_RULE_CALIB_VALUE), "0.2");
    EXPECT_EQ(Option(OPT_RULE_SCALE), "0.01");
    EXPECT_EQ(Option(OPT_RULE_UNIT), "mm");
    // No ruler name was typed, so the ruler is filed under "Default".
    EXPECT_EQ(Param().GetRuler("Default"), (MRulerItem{"0.01", "0.01", "mm", "mm"}));
    EXPECT_EQ(FormMeasure->RulerAspect, RULER_ASPECT_NONE);
    EXPECT_EQ(FormMeasure->Mode, MODE_SELECT);
    EXPECT_FALSE(Dialog().isVisible());

    MShape* line = FormMeasure->AddShape(MLine::Create(FormMeasure->ImagePaint->Canvas(), 100, 100, 200, 100));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetResults().back(), (MItem{"Length", "1 mm"}));
}

TEST_F(Calibration, CurrentRulerAndNamedRulerAreWrittenAtOnce)
{
    // A single Confirm writes both the current ruler options and the "Default" named ruler to the
    // store. The scale itself is not written unless OPT_RULE_LOAD_SAVED is on.
    Calibrate(200, "2", 200, "2");

    for (const int id : {OPT_RULE_VALUE_HORI, OPT_RULE_VALUE_VERT})
        EXPECT_EQ(StoredOption(id), "0.01") << id;
    for (const int id : {OPT_RULE_UNIT_HORI, OPT_RULE_UNIT_VERT, OPT_RULE_UNIT})
        EXPECT_EQ(StoredOption(id), "mm") << id;
    EXPECT_EQ(StoredOption(OPT_RULE_CALIB_VALUE), "0.2");
    EXPECT_EQ(Stored("RULERVALUEHORI", "Default"), "0.01");
    EXPECT_EQ(Stored("RULERVALUEVERT", "Default"), "0.01");
    EXPECT_EQ(Stored("RULERUNITHORI", "Default"), "mm");
    EXPECT_EQ(Stored("RULERUNITVERT", "Default"), "mm");
    EXPECT_EQ(StoredOption(OPT_RULE_SCALE), "") << "the scale is kept from run to run only with option 701";
}

TEST_F(Calibration, KeptCalibrationIsInForceInTheNextRun)
{
    Param().SetBool(OPT_RULE_LOAD_SAVED, true, true);
    // Traced: 1 over 100 pixels is 0.01 per pixel horizontally, and 2 over 100 is 0.02 vertically.
    // The scale is the larger value, 0.02. The finer horizontal direction is shrunk by 0.01 /
    // 0.02, so the 800-pixel width becomes 400 after restarting from the store.
    Calibrate(100, "1", 100, "2");
    EXPECT_EQ(StoredOption(OPT_RULE_SCALE), "0.02");

    // The forms are freed before the singletons they use are reset, the same order the fixture's
    // teardown keeps.
    DestroyForms();
    ResetSingletons();
    StartForms();
    EXPECT_EQ(Option(OPT_RULE_SCALE), "0.02");
    EXPECT_EQ(FormMeasure->RulerAspect, RULER_ASPECT_WIDTH);
    EXPECT_EQ(FormMeasure->BufferBitmap->Width(), 400);
}

TEST_F(Calibration, KeptCalibrationNoCalibrationGivesIsRefusedAtTheNextStart)
{
    DestroyForms();
    ResetSingletons();
    // Absurd values are written straight into the store. The restart must refuse them: "Invalid
    // Input", no scale, the full 800 x 600 picture and lengths in pixels, while the stored record
    // stays as it was.
    StoreOptions({{OPT_LANGUAGE, "1"},
                  {OPT_RULE_LOAD_SAVED, "1"},
                  {OPT_RULE_SCALE, "1e+300"},
                  {OPT_RULE_VALUE_HORI, "1e+300"},
                  {OPT_RULE_VALUE_VERT, "1e-300"},
                  {OPT_RULE_UNIT_HORI, "mm"},
                  {OPT_RULE_UNIT_VERT, "mm"}});
    StartForms();
    EXPECT_EQ(StatusMessage(), "Invalid Input");
    EXPECT_FALSE(Param().HasScale());
    EXPECT_EQ(FormMeasure->RulerAspect, RULER_ASPECT_NONE);
    EXPECT_EQ(FormMeasure->BufferBitmap->Image().size(), QSize(800, 600));
    MShape* line = FormMeasure->AddShape(MLine::Create(FormMeasure->ImagePaint->Canvas(), 100, 100, 200, 100));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetResults().back(), (MItem{"Length", "100 px"}));
    EXPECT_EQ(StoredOption(OPT_RULE_VALUE_HORI), "1e+300") << "the stored calibration is left for the operator";
}

TEST_F(Calibration, UnequalScalesShrinkOneAxisOfTheDisplayedAndSavedPicture)
{
    struct Case {
        const char* hori; // typed for lines of 100 pixels
        const char* vert;
        int aspect;
        const char* scale;
        QSize displayed; // of the 800 x 600 picture
    };
    // Traced: hori 1 and vert 2 give 0.01 and 0.02, so the width halves to 400. Hori 2 and vert 1
    // halve the height to 300. Equal values of 3 leave the picture at 800 x 600 with a scale of
    // 0.03.
    const Case cases[] = {
        {"1", "2", RULER_ASPECT_WIDTH, "0.02", {400, 600}},
        {"2", "1", RULER_ASPECT_HEIGHT, "0.02", {800, 300}},
        {"3", "3", RULER_ASPECT_NONE, "0.03", {800, 600}},
    };
    for (const Case& c : cases) {
        Calibrate(100, c.hori, 100, c.vert);
        EXPECT_EQ(FormMeasure->RulerAspect, c.aspect) << c.hori << " " << c.vert;
        EXPECT_EQ(Option(OPT_RULE_SCALE), c.scale);
        EXPECT_EQ(FormMeasure->BufferBitmap->Image().size(), c.displayed);
        EXPECT_EQ(FormMeasure->ImagePaint->size(), c.displayed);
        // The saved bitmap must have the shrunk size too, not the raw size.
        FormMeasure->SaveImageFile("Output/Shown.bmp");
        TBitmap saved;
        saved.LoadFromFile("Output/Shown.bmp");
        EXPECT_EQ(saved.Image().size(), c.displayed);
    }
}

TEST_F(Calibration, LopsidedCalibrationKeepsAPixelOfThePictureAndReopeningShowsIt)
{
    struct Case {
        int horiPixels;
        const char* hori;
        int vertPixels;
        const char* vert;
        QSize displayed; // of the 800 x 600 picture
    };
    // 1 / 600 against 1308 / 200 per pixel: the width shrinks to 0.2 pixels.
    const Case cases[] = {
        {600, "1", 200, "1308", {1, 600}},
        {200, "1308", 600, "1", {800, 1}},
    };
    for (const Case& c : cases) {
        Calibrate(c.horiPixels, c.hori, c.vertPixels, c.vert);
        // The 0.2 of a pixel is held at one pixel, so the picture never becomes empty.
        EXPECT_EQ(FormMeasure->BufferBitmap->Image().size(), c.displayed) << c.hori << " " << c.vert;
        EXPECT_EQ(FormMeasure->ImagePaint->ScreenImage().size(), c.displayed);

        // Reopening the default picture applies the same calibration again. The screen image must
        // then equal the buffer, pixel for pixel.
        ASSERT_TRUE(FormMeasure->LoadImageFile(TFormMeasure::DefaultImageFile));
        EXPECT_EQ(FormMeasure->BufferBitmap->Image().size(), c.displayed);
        EXPECT_EQ(FormMeasure->ImagePaint->size(), c.displayed);
        EXPECT_EQ(FormMeasure->ImagePaint->ScreenImage(), FormMeasure->BufferBitmap->Image());
    }
}

TEST_F(Calibration, RulerLinesMeasureTheRawPicture)
{
    Calibrate(100, "1", 100, "2");
    // This first shrinks the width to 400, so the rule command that follows has to bring the raw
    // 800 back.
    ASSERT_EQ(FormMeasure->BufferBitmap->Width(), 400);

    FormMeasure->MenuRule->trigger();
    EXPECT_EQ(FormMeasure->Mode, MODE_RULE);
    EXPECT_EQ(FormMeasure->BufferBitmap->Width(), 800);
    EXPECT_EQ(FormMeasure->ImagePaint->Width(), 800);
    DrawRuleLine({10, 20}, {210, 90});
    // The line is read against the raw picture: x 10 to 210 is 200 px, not the 100 it would be on
    // the halved view.
    EXPECT_EQ(Dialog().LabelLengthHori->text(), "200 px");
}

// A key released after a menu was closed with Escape redraws the window:
// while calibrating that redraw shows the plain picture too, without the
// shapes and the scale ruler.
TEST_F(Calibration, NoRedrawWhileCalibratingBringsTheShapesBack)
{
    Calibrate(200, "2", 200, "2");
    // The scale ruler is switched on so that a normal redraw would visibly add it and the shape.
    Param().SetBool(OPT_VIEW_RULE, true, false);
    FormMeasure->AddShape(MLine::Create(FormMeasure->ImagePaint->Canvas(), 10, 300, 700, 310));
    FormMeasure->RedrawImage();
    const QImage::Format format = FormMeasure->ImagePaint->ScreenImage().format();
    // Both images are put into one format, so the comparison turns on the pixels alone.
    const QImage plain = QImage(QStringLiteral("Images/Default.bmp")).convertToFormat(format);
    // This guards the test: the shapes and the ruler must change the screen, or the later equality
    // would prove nothing.
    ASSERT_NE(FormMeasure->ImagePaint->ScreenImage(), plain);

    FormMeasure->MenuRule->trigger();
    ASSERT_EQ(FormMeasure->ImagePaint->ScreenImage(), plain);
    // Escape closes no menu here, but the key release that follows it triggers the redraw this
    // test is about.
    QTest::keyClick(FormMeasure->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(FormMeasure->Mode, MODE_RULE);
    EXPECT_EQ(FormMeasure->ImagePaint->ScreenImage(), plain);
    EXPECT_EQ(FormMeasure->BufferBitmap->Image().convertToFormat(format), plain);
}

TEST_F(Calibration, RubberBandFollowsTheMouseOverThePlainImage)
{
    Param().SetColor(OPT_COLOR_DESIGN, int(clRed));
    FormMeasure->MenuRule->trigger();
    TPaintBox* box = FormMeasure->ImagePaint;
    // The picture's own pixel is read first and must differ from red, or the checks below could
    // not see the band.
    const TColor picture = FormMeasure->ImageBitmap->Canvas()->Pixels(80, 20);
    ASSERT_NE(picture, clRed);

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    MoveMouse(box, QPoint(100, 60)); // the line stays horizontal
    // The move to (100, 60) draws the band along y 20 from x 10 to 100, so (80, 20) is red.
    EXPECT_EQ(box->Canvas()->Pixels(80, 20), clRed);
    MoveMouse(box, QPoint(60, 60));
    EXPECT_EQ(box->Canvas()->Pixels(40, 20), clRed);
    // Moving back to x 60 shortens the band. The part between 60 and 100 must show the picture
    // again.
    EXPECT_EQ(box->Canvas()->Pixels(80, 20), picture) << "the earlier band is wiped";
    // The band is drawn on the paint box only; the buffer still holds the raw picture.
    EXPECT_EQ(FormMeasure->BufferBitmap->Canvas()->Pixels(40, 20), FormMeasure->ImageBitmap->Canvas()->Pixels(40, 20));
}

TEST_F(Calibration, AHalfDrawnRulerLineStaysInSightAndEscapeTakesItBack)
{
    Param().SetColor(OPT_COLOR_DESIGN, int(clRed));
    FormMeasure->MenuRule->trigger();
    TPaintBox* box = FormMeasure->ImagePaint;
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    MoveMouse(box, QPoint(100, 20));
    ASSERT_EQ(box->Canvas()->Pixels(60, 20), clRed);
    // The A key causes a redraw, which must keep the half-drawn band.
    QTest::keyClick(FormMeasure->windowHandle(), Qt::Key_A);
    EXPECT_EQ(box->Canvas()->Pixels(60, 20), clRed) << "a redraw keeps the band";

    QTest::keyClick(FormMeasure->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(box->ScreenImage(), FormMeasure->ImageBitmap->Image()) << "the band is gone";
    EXPECT_EQ(FormMeasure->Mode, MODE_RULE);
    // After Escape, rule mode stays on and the next click starts a fresh line, so this 100-pixel
    // line reads 100 px.
    DrawRuleLine({10, 20}, {110, 20}); // a new line from its first click
    EXPECT_EQ(Dialog().LabelLengthHori->text(), "100 px");
}

TEST_F(Calibration, DifferentUnitsLeaveTheWorkspaceUncalibratedWithAWarning)
{
    // The ruler options are set in memory only (false), together with a scale of 0.5, so that
    // ApplyRuler alone decides what is in force.
    Param().SetText(OPT_RULE_VALUE_HORI, "0.01", false);
    Param().SetText(OPT_RULE_VALUE_VERT, "0.01", false);
    Param().SetText(OPT_RULE_UNIT_HORI, "mm", false);
    Param().SetText(OPT_RULE_UNIT_VERT, "um", false);
    Param().SetScale(0.5);

    FormMeasure->ApplyRuler();
    EXPECT_EQ(StatusMessage(), "Horizontal And Vertical Unit Not The Same");
    EXPECT_FALSE(Param().HasScale());
    // With no calibration in force, lengths fall back to pixels.
    EXPECT_EQ(MRuleTool::GetInstance()->GetUnitName(), "px");
}

TEST_F(Calibration, OneValidDirectionAloneLeavesTheWorkspaceUncalibrated)
{
    // Only the horizontal direction is set, and the vertical one stays empty. The workspace is
    // left uncalibrated with no message, unlike the unit mismatch above.
    Param().SetText(OPT_RULE_VALUE_HORI, "0.01", false);
    Param().SetText(OPT_RULE_UNIT_HORI, "mm", false);
    Param().SetScale(0.5);

    FormMeasure->ApplyRuler();
    EXPECT_EQ(FormMeasure->RulerAspect, RULER_ASPECT_NONE);
    EXPECT_FALSE(Param().HasScale());
    EXPECT_EQ(StatusMessage(), "");
}

TEST_F(Calibration, ConfirmIsEnabledOnlyForTwoValuesAboveZero)
{
    struct Case {
        const char* hori;
        const char* vert;
        bool enabled;
    };
    // Blanks around a value and a decimal comma are accepted. Zero, a lone point, trailing letters
    // and a minus sign each disable Confirm, as does an empty value on either side.
    const Case cases[] = {
        {"2", "2", true},   {"0.5", "12.25", true}, {"", "2", false},   {"2", "", false},
        {"0", "2", false},  {"2", "0.0", false},    {".", "2", false},  {"2", ".", false},
        {" 2 ", "2", true}, {"1,5", "2", true},     {"2x", "2", false}, {"-1", "2", false},
    };
    FormMeasure->MenuRule->trigger();
    // Both pixel lengths are set, so the values are the only thing that decides Confirm.
    Dialog().SetHoriLength(200);
    Dialog().SetVertLength(200);
    for (const Case& c : cases) {
        // Set directly: the key filter would not let every case be typed.
        Dialog().EditValueHori->setText(c.hori);
        Dialog().EditValueVert->setText(c.vert);
        QTest::keyClick(Dialog().EditValueVert, Qt::Key_Shift); // a key release updates Confirm
        EXPECT_EQ(Dialog().BBConfirm->isEnabled(), c.enabled) << c.hori << " / " << c.vert;
    }
}

TEST_F(Calibration, ValueEditsTakeDigitsAndOnePointOnly)
{
    FormMeasure->MenuRule->trigger();
    Dialog().SetHoriLength(200);
    QTest::keyClicks(Dialog().EditValueHori, "1a2.5.3-");
    EXPECT_EQ(Dialog().EditValueHori->text(), "12.53");
    // "12.53" plus "456" makes 8 characters, and the further "7" and "8" are refused.
    QTest::keyClicks(Dialog().EditValueHori, "45678");
    EXPECT_EQ(Dialog().EditValueHori->text(), "12.53456") << "at most 8 characters";
}

TEST_F(Calibration, ATypedNumberIsShownAndCalibratedAsItWillBeRead)
{
    // Traced: 0.3 over 300 pixels is 0.001, and 0.05 over 200 pixels is 0.00025.
    Calibrate(300, "0,3", 200, "ab0.0.5e");
    EXPECT_EQ(Dialog().EditValueHori->text(), "0.3");
    EXPECT_EQ(Dialog().EditValueVert->text(), "0.05") << "no second point, no exponent";
    EXPECT_EQ(Param().GetRuler("Default"), (MRulerItem{"0.001", "0.00025", "mm", "mm"}));
}

// Values beyond the field's digits (pasted) that give an absurd value per
// pixel are refused as invalid input: nothing is stored and the picture keeps
// its size.
TEST_F(Calibration, AValuePerPixelOutOfRangeIsInvalidInputAndStoresNothing)
{
    struct Case {
        const char* hori;
        const char* vert;
        bool stored;
    };
    // Over 200 horizontal and 100 vertical pixels.
    const Case cases[] = {
        {"1e300", "1e-300", false},
        {"2", "1e-300", false},
        {"3e11", "2", false},   // above 1e9 per pixel
        {"2", "1e-8", false},   // below 1e-9 per pixel
        {"2e11", "2e-7", true}, // 1e9 and 2e-9 per pixel: within the range
    };
    for (const Case& c : cases) {
        FormMeasure->MenuRule->trigger();
        Dialog().SetHoriLength(200);
        Dialog().SetVertLength(100);
        Dialog().EditValueHori->setText(c.hori);
        Dialog().EditValueVert->setText(c.vert);
        QTest::keyClick(Dialog().EditValueVert, Qt::Key_Shift); // a key release enables Confirm
        // The status is cleared before each row, so a message left from an earlier row cannot pass
        // for this one.
        FormMeasure->ShowStatus("", STATUS_MESSAGE);
        QTest::mouseClick(Dialog().BBConfirm, Qt::LeftButton);

        EXPECT_EQ(FormMeasure->Mode, MODE_SELECT) << c.hori << " / " << c.vert;
        EXPECT_EQ(StatusMessage(), c.stored ? "" : "Invalid Input") << c.hori << " / " << c.vert;
        EXPECT_EQ(Param().GetRulerNames().empty(), !c.stored) << c.hori << " / " << c.vert;
        // "0" is the untouched value, so it shows whether the refused rows put anything into
        // force.
        EXPECT_EQ(Option(OPT_RULE_VALUE_HORI) == "0", !c.stored) << c.hori << " / " << c.vert;
        if (!c.stored)
            EXPECT_EQ(FormMeasure->BufferBitmap->Image().size(), QSize(800, 600)) << c.hori << " / " << c.vert;
    }
}

TEST_F(Calibration, TypedValuesAndLengthsUseAPointUnderAGermanLocale)
{
    const GermanLocale german;
    // Traced: 1.5 over 300 pixels is 0.005 per pixel. A 100-pixel length is then 0.5 mm, still
    // written with a point under German.
    Calibrate(300, "1.5", 300, "1.5");
    EXPECT_EQ(Dialog().LabelLengthVert->text(), "300 px");
    EXPECT_EQ(Option(OPT_RULE_SCALE), "0.005");
    EXPECT_EQ(Param().GetRuler("Default").ValueHori, "0.005");
    EXPECT_EQ(Option(OPT_RULE_CALIB_VALUE), "0.15");
    EXPECT_EQ(MRuleTool::GetInstance()->FormatLength(100), "0.5 mm");
}

TEST_F(Calibration, InvalidValueAtConfirmIsReportedAndStoresNothing)
{
    FormMeasure->MenuRule->trigger();
    Dialog().SetHoriLength(200);
    Dialog().SetVertLength(200);
    Dialog().EditValueHori->setText("abc");
    Dialog().EditValueVert->setText("2");
    // Confirm's handler is called directly, because the edit holds "abc" and the key filter would
    // never let that be typed.
    FormMeasure->FinishCalibration(false);

    EXPECT_EQ(StatusMessage(), "Invalid Input");
    EXPECT_EQ(FormMeasure->Mode, MODE_SELECT);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Option(OPT_RULE_VALUE_HORI), "0");
    EXPECT_TRUE(Param().GetRulerNames().empty());
}

TEST_F(Calibration, UnfinishedRulerLineStoresNothingWithoutAMessage)
{
    // One of the two pixel lengths is 0, as after an unfinished line. StoreCalibration must then
    // refuse before it writes any option.
    const MCalibrationEntry entry{"2", "2", 200, 0, "mm", ""};
    EXPECT_EQ(StoreCalibration(Param(), entry), CALIBRATION_NO_LENGTH);
    EXPECT_EQ(Option(OPT_RULE_CALIB_VALUE), "0");
    EXPECT_EQ(Option(OPT_RULE_UNIT_HORI), "");
    EXPECT_TRUE(Param().GetRulerNames().empty());
}

TEST_F(Calibration, RulerLineOfLengthZeroShowsNoLength)
{
    FormMeasure->MenuRule->trigger();
    // Both clicks land on one point. The zero-length line gives no length and keeps the value edit
    // disabled.
    DrawRuleLine({50, 50}, {50, 50});
    EXPECT_EQ(Dialog().LabelLengthHori->text(), "");
    EXPECT_FALSE(Dialog().EditValueHori->isEnabled());

    // Clicking the horizontal button arms a new line. Only after that does a 30-pixel line
    // register.
    QTest::mouseClick(Dialog().SBHori, Qt::LeftButton); // arms a new line
    DrawRuleLine({50, 50}, {80, 50});
    EXPECT_EQ(Dialog().LabelLengthHori->text(), "30 px");
    EXPECT_TRUE(Dialog().EditValueHori->isEnabled());
}

TEST_F(Calibration, AFinishedRulerLineTakesTheTypingIntoItsValue)
{
    FormMeasure->MenuRule->trigger();
    // Drawing on the picture makes the main window the active one.
    FormMeasure->activateWindow();
    // The main window is made active first, so the test shows that finishing a line hands
    // activation and focus to the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormMeasure, 1000));

    DrawRuleLine({10, 10}, {210, 10});

    EXPECT_TRUE(QTest::qWaitForWindowActive(&Dialog(), 1000));
    EXPECT_EQ(QApplication::focusWidget(), Dialog().EditValueHori);
}

TEST_F(Calibration, FinishedRulerLineTakesNoMoreClicks)
{
    FormMeasure->MenuRule->trigger();
    DrawRuleLine({50, 50}, {80, 50});
    // The first line is finished, so a second pair of clicks must not replace its 30 px.
    DrawRuleLine({50, 50}, {150, 50});
    EXPECT_EQ(Dialog().LabelLengthHori->text(), "30 px");
}

TEST_F(Calibration, BlankRulerNameIsStoredAsDefault)
{
    // A name of spaces and a tab trims to nothing, so the ruler is filed under "Default".
    Dialog().ComboBoxRuler->setEditText("  \t ");
    Calibrate(200, "2", 100, "2");
    EXPECT_EQ(Param().GetRulerNames(), std::vector<std::string>{"Default"});
    EXPECT_EQ(Dialog().ComboBoxRuler->currentText(), "Default");
}

TEST_F(Calibration, RulerNameTheStoreCannotHoldWholeIsToldAndStoresNothing)
{
    // This restarts on a store that holds the ruler name in a byte-wide field, which keeps only 16
    // characters according to the message checked below.
    RestartOnByteWideServerStore();
    std::string name;
    for (int i = 0; i < 20; ++i)
        name += "镜";
    Dialog().ComboBoxRuler->setEditText(QString::fromStdString(name));
    Calibrate(200, "2", 100, "2");

    EXPECT_EQ(StatusMessage(), "Ruler name too long: the settings keep only 16 characters of it");
    EXPECT_TRUE(Param().GetRulerNames().empty());
    EXPECT_EQ(Option(OPT_RULE_VALUE_HORI), "0") << "nothing of the calibration is put into force";
    EXPECT_FALSE(Param().HasScale());
    // Every row in the store must still be a DEFAULT row, so no ruler was written even under a
    // shortened name.
    for (const auto& row : ServerTableConnection("Config/Config.fdb").Rows())
        EXPECT_EQ(row[0], "DEFAULT") << "no ruler record, under a cut name or another";
}

TEST_F(Calibration, ConfirmingUnderAnExistingNameReplacesThatRuler)
{
    Param().SetRuler("Lens 10x", {"1", "1", "um", "um"});
    // The surrounding blanks are trimmed, so the name matches the existing ruler. Traced: 2 / 200
    // and 2 / 100 give 0.01 and 0.02 in um, replacing the earlier values.
    Dialog().ComboBoxRuler->setEditText(" Lens 10x ");
    Dialog().ComboBoxUnit->setCurrentText("um");
    Calibrate(200, "2", 100, "2");
    EXPECT_EQ(Param().GetRuler("Lens 10x"), (MRulerItem{"0.01", "0.02", "um", "um"}));
    EXPECT_EQ(Param().GetRulerNames(), std::vector<std::string>{"Lens 10x"});
}

TEST_F(Calibration, StartingTakesTheCurrentUnitAndTheStoredRulerNames)
{
    // Leftovers are set up on purpose: a stored unit, two names stored in reverse order, and a
    // typed name, value and enabled Confirm.
    Param().SetText(OPT_RULE_UNIT, "um", false);
    Param().SetRuler("b", {});
    Param().SetRuler("a", {});
    Dialog().ComboBoxRuler->setEditText("mine");
    Dialog().EditValueHori->setText("3");
    Dialog().BBConfirm->setEnabled(true);

    FormMeasure->SBRule->trigger();

    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(FormMeasure->Mode, MODE_RULE);
    EXPECT_EQ(Dialog().ComboBoxUnit->currentText(), "um");
    ASSERT_EQ(Dialog().ComboBoxRuler->count(), 2);
    EXPECT_EQ(Dialog().ComboBoxRuler->itemText(0), "a");
    EXPECT_EQ(Dialog().ComboBoxRuler->itemText(1), "b");
    // The typed name survives starting. The list is sorted, "a" before "b", while the value, the
    // edits and Confirm are reset.
    EXPECT_EQ(Dialog().ComboBoxRuler->currentText(), "mine");
    EXPECT_EQ(Dialog().EditValueHori->text(), "");
    EXPECT_FALSE(Dialog().EditValueHori->isEnabled());
    EXPECT_FALSE(Dialog().EditValueVert->isEnabled());
    EXPECT_FALSE(Dialog().BBConfirm->isEnabled());
    EXPECT_TRUE(Dialog().SBHori->isChecked());
}

// The window was placed at the screen's right edge at its designed width; a
// stored ruler name of 40 characters then widens its name list.
TEST_F(Calibration, TheWindowStaysWholeOnTheScreenWhenALongRulerNameWidensIt)
{
    const QRect area = Dialog().screen()->availableGeometry();
    // The dialog is placed with its right edge on the work area's right edge, so any widening
    // would push it off the screen unless it is moved back.
    Dialog().move(area.right() + 1 - Dialog().frameGeometry().width(), area.top() + 40);
    const std::string longName = "上海市第一人民医院病理科显微镜数码成像系统标准刻度尺四十倍物镜第二号校准记录一份";
    // QString counts UTF-16 units; all 40 of these characters take one unit each.
    ASSERT_EQ(QString::fromStdString(longName).size(), 40);
    Param().SetRuler(longName, {"0.01", "0.01", "mm", "mm"});

    FormMeasure->SBRule->trigger();
    ASSERT_TRUE(Dialog().isVisible());
    // Pending layout and move events are handled before the frame is measured.
    QApplication::processEvents();
    const QRect place = Dialog().frameGeometry();
    EXPECT_TRUE(area.contains(place)) << PlaceText(place) << " on a work area of " << PlaceText(area);
    // Cancel's bottom-right corner is also checked, so the buttons stay reachable.
    EXPECT_TRUE(area.contains(Dialog().BBCancel->mapToGlobal(Dialog().BBCancel->rect().bottomRight())));
}

TEST_F(Calibration, EnterMovesOnToTheOtherDirectionOnlyWhileItHasNoValue)
{
    FormMeasure->MenuRule->trigger();
    DrawRuleLine({10, 10}, {210, 10});
    QTest::keyClicks(Dialog().EditValueHori, "2");
    QTest::keyClick(Dialog().EditValueHori, Qt::Key_Return);
    // The vertical direction has no value yet, so Enter arms it and the horizontal edit keeps its
    // "2" but is disabled.
    EXPECT_EQ(FormMeasure->CalibrationDirection, RULE_VERT);
    EXPECT_TRUE(Dialog().SBVert->isChecked());
    EXPECT_FALSE(Dialog().SBHori->isChecked());
    EXPECT_FALSE(Dialog().EditValueHori->isEnabled()) << "disabled until the vertical line is finished";
    EXPECT_EQ(Dialog().EditValueHori->text(), "2");

    DrawRuleLine({10, 10}, {10, 110});
    QTest::keyClicks(Dialog().EditValueVert, "1");
    QTest::keyClick(Dialog().EditValueVert, Qt::Key_Return);
    // Both values are valid at this second Enter, so nothing is re-armed and Confirm is enabled.
    EXPECT_EQ(FormMeasure->CalibrationDirection, RULE_VERT) << "both values valid: nothing is re-armed";
    EXPECT_TRUE(Dialog().BBConfirm->isEnabled());
}

TEST_F(Calibration, RuleCommandDuringACalibrationRestartsIt)
{
    FormMeasure->MenuRule->trigger();
    QTest::mouseClick(Dialog().SBVert, Qt::LeftButton);
    DrawRuleLine({10, 10}, {10, 110});
    ASSERT_EQ(Dialog().LabelLengthVert->text(), "100 px");

    // Triggering the rule command again mid-way starts over: the direction returns to horizontal
    // and the vertical length is cleared.
    FormMeasure->MenuRule->trigger();
    EXPECT_EQ(FormMeasure->CalibrationDirection, RULE_HORI);
    EXPECT_EQ(Dialog().LabelLengthVert->text(), "");
    EXPECT_EQ(Dialog().GetVertPixels(), 0);
}

TEST_F(Calibration, CancelTheCloseBoxAndOtherModesApplyNothing)
{
    // Each run brings the dialog to the point where Confirm would apply a calibration, so each way
    // out is tested against a ready calibration.
    const auto prepare = [] {
        FormMeasure->MenuRule->trigger();
        DrawRuleLine({10, 10}, {210, 10});
        QTest::keyClicks(Dialog().EditValueHori, "2");
        QTest::keyClick(Dialog().EditValueHori, Qt::Key_Return);
        DrawRuleLine({10, 10}, {10, 210});
        QTest::keyClicks(Dialog().EditValueVert, "2");
        ASSERT_TRUE(Dialog().BBConfirm->isEnabled());
    };
    prepare();
    QTest::mouseClick(Dialog().BBCancel, Qt::LeftButton);
    EXPECT_EQ(FormMeasure->Mode, MODE_SELECT);
    EXPECT_FALSE(Dialog().isVisible());

    prepare();
    Dialog().close();
    EXPECT_EQ(FormMeasure->Mode, MODE_SELECT);
    EXPECT_FALSE(Dialog().isVisible());

    prepare();
    FormMeasure->MenuArrow->trigger();
    EXPECT_EQ(FormMeasure->Mode, MODE_SELECT);
    EXPECT_FALSE(Dialog().isVisible());

    // Across all three ways out, no scale was put in force and no ruler was stored.
    EXPECT_FALSE(Param().HasScale());
    EXPECT_TRUE(Param().GetRulerNames().empty());
}

TEST_F(Calibration, CaptionsComeFromTheStringTable)
{
    FormMeasure->MenuRule->trigger();
    EXPECT_EQ(Dialog().windowTitle(), "Rule");
    EXPECT_EQ(Dialog().SBHori->text(), "Horizontal Rule");
    EXPECT_EQ(Dialog().SBVert->text(), "Vertical Rule");
    EXPECT_EQ(Dialog().LabelValueVert->text(), "Ruler Value:");
    EXPECT_EQ(Dialog().LabelLengthNameHori->text(), "Length:");
    EXPECT_EQ(Dialog().LabelUnit->text(), "Unit:");
    EXPECT_EQ(Dialog().LabelSave->text(), "Save Ruler:");
    EXPECT_EQ(Dialog().BBConfirm->text(), "Confirm");
    EXPECT_EQ(Dialog().BBCancel->text(), "Cancel");
}

TEST_F(Calibration, LanguageSwitchRecaptionsTheOpenCalibrationWindow)
{
    FormMeasure->MenuRule->trigger();
    // Switching the language while the dialog is open must recaption it in place, with the button
    // text taken from the string table.
    FormMeasure->MenuLanChineseSimplified->trigger();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().BBConfirm->text().toStdString(), MLan::GetInstance()->Texts[156]);
    EXPECT_NE(Dialog().BBConfirm->text(), "Confirm");
}

} // namespace
