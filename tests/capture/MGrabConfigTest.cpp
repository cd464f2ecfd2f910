// The video adjustment dialog over the capture window's control: bars set
// up from the amplifier records, moves applied by the timer (driven here by
// hand), Cancel, Confirm and Default.
#include "tests/capture/CaptureFixture.h"

#include <QTimer>

namespace {

// Each test starts from the fixture's standard synthetic camera and edits
// `Setup.Devices[0].Controls` before `Open`, so the dialog reads the edited records when it is
// prepared.
class GrabConfigTest : public CaptureTest {
protected:
    // The capture window shown and the dialog prepared as its Config button
    // does, without the modal loop.
    TFormGrabConfig& Open()
    {
        Start();
        ShowGrab();
        FormGrabConfig->Prepare(FormGrab->Grabber, FormGrab->AmpRanges);
        // The log is cleared after `Prepare`, so `Writes` sees only writes caused by the test's
        // own actions, not those made while the window and dialog start.
        Log->clear();
        return *FormGrabConfig;
    }

    // The amplifier writes the device received since the dialog opened.
    platform::TCallLog Writes() const
    {
        platform::TCallLog writes;
        // `rfind(prefix, 0) == 0` is a starts-with test: only log lines that begin with
        // "WriteControl" are kept, in the order they were logged.
        for (const std::string& line : *Log)
            if (line.rfind("WriteControl", 0) == 0)
                writes.push_back(line);
        return writes;
    }
};

TEST_F(GrabConfigTest, BarsShowTheRecordsOfTheControl)
{
    // As the expectations show, the third and fourth fields become the bar's range and the last
    // becomes its position; the second marks a control that cannot be set.
    Setup.Devices[0].Controls[AMP_CONTRAST] = {true, false, 0, 100, 1, 50, 64};
    Setup.Devices[0].Controls[AMP_HUE] = {true, true, -180, 180, 1, 0, 10}; // read-only
    TFormGrabConfig& dialog = Open();
    EXPECT_EQ(std::tuple(dialog.TBContrast->minimum(), dialog.TBContrast->maximum(), dialog.TBContrast->value()),
              std::tuple(0, 100, 64));
    EXPECT_EQ(dialog.LContrast->text(), "64");
    EXPECT_EQ(dialog.Tags[AMP_CONTRAST], 64);
    EXPECT_FALSE(dialog.TBHue->isEnabled());
    EXPECT_TRUE(dialog.TBBrightness->isEnabled());
    // Setting the bars to the device's values must not count as a move, or opening the dialog
    // would write every control back on the first tick.
    EXPECT_FALSE(dialog.TimerConfig->isActive()) << "setting the bars up applies nothing";
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(dialog.LabelSaturation->text(), "Saturation");
    EXPECT_EQ(dialog.BBDefault->text(), "Default");
}

TEST_F(GrabConfigTest, MovesAreAppliedOnceByTheTickAtTheBarsPosition)
{
    Setup.Devices[0].Controls[AMP_BRIGHTNESS] = {true, false, 0, 255, 10, 128, 120};
    TFormGrabConfig& dialog = Open();
    // Two moves before one tick give a single write, carrying only the last position.
    dialog.TBBrightness->setValue(150);
    dialog.TBBrightness->setValue(167);
    EXPECT_TRUE(dialog.TimerConfig->isActive());
    EXPECT_EQ(dialog.TimerConfig->interval(), 300);
    EXPECT_EQ(dialog.LBrightness->text(), "167");
    EXPECT_TRUE(Writes().empty()) << "nothing before the tick";

    // The timer's handler is called directly, so the test needs no real 300 ms wait.
    dialog.TimerConfigTimer();
    EXPECT_EQ(Writes(), (platform::TCallLog{"WriteControl 0 167"}));
    // With a step of 10, the device takes 167 as 170, and the bar and label follow the device's
    // value.
    EXPECT_EQ(dialog.TBBrightness->value(), 170) << "the bar shows what the device took";
    EXPECT_EQ(dialog.LBrightness->text(), "170");
    EXPECT_FALSE(dialog.TimerConfig->isActive()) << "showing the device's value is no new move";
}

TEST_F(GrabConfigTest, EveryBarMovedBeforeTheTickIsApplied)
{
    TFormGrabConfig& dialog = Open();
    dialog.TBBrightness->setValue(100);
    dialog.TBSaturation->setValue(30);
    dialog.TBContrast->setValue(200);
    dialog.TimerConfigTimer();
    // The writes come in control order (brightness 0, contrast 1, saturation 3), not in the order
    // the bars were moved.
    EXPECT_EQ(Writes(), (platform::TCallLog{"WriteControl 0 100", "WriteControl 1 200", "WriteControl 3 30"}));
}

TEST_F(GrabConfigTest, CancelPutsBackTheOpeningValuesAndDropsWhatWaits)
{
    Setup.Devices[0].Controls[AMP_BRIGHTNESS] = {true, false, 0, 100, 1, 50, 50};
    TFormGrabConfig& dialog = Open();
    dialog.TBBrightness->setValue(70);
    dialog.TimerConfigTimer();
    dialog.TBBrightness->setValue(80); // moved again: the timer is armed
    dialog.TBContrast->setValue(10);
    // Contrast goes back to its opening value, so Cancel has nothing to restore for it and only
    // brightness is written.
    dialog.TBContrast->setValue(dialog.Tags[AMP_CONTRAST]); // and back
    Log->clear();

    dialog.BBCancelClick();
    EXPECT_FALSE(dialog.TimerConfig->isActive()) << "a cancelled move is never applied later";
    EXPECT_EQ(Writes(), (platform::TCallLog{"WriteControl 0 50"}));
    EXPECT_EQ(dialog.TBBrightness->value(), 50);
    EXPECT_EQ(dialog.result(), mrCancel);
    // The wait outlasts the apply delay, so a move still pending from before Cancel would have
    // shown up as a second write.
    QTest::qWait(dialog.ApplyDelay + 50);
    EXPECT_EQ(Writes().size(), 1u);
}

// The device took the value moved away to; the bar was then moved back to
// where it opened, which the device has not been told yet.
TEST_F(GrabConfigTest, CancelPutsBackWhatTheDeviceHoldsEvenWhenTheBarIsBackAtItsOpeningValue)
{
    Setup.Devices[0].Controls[AMP_BRIGHTNESS] = {true, false, 0, 100, 1, 50, 50};
    TFormGrabConfig& dialog = Open();
    dialog.TBBrightness->setValue(70);
    dialog.TimerConfigTimer();
    // This assert establishes that the device really holds 70, which is what makes the restore to
    // 50 a needed write even though the bar already shows 50.
    ASSERT_EQ(Video().Device()->Controls[AMP_BRIGHTNESS].Value, 70);
    dialog.TBBrightness->setValue(50); // waits for the next tick
    Log->clear();

    dialog.BBCancelClick();
    EXPECT_EQ(Writes(), (platform::TCallLog{"WriteControl 0 50"}));
    EXPECT_EQ(Video().Device()->Controls[AMP_BRIGHTNESS].Value, 50);
    EXPECT_EQ(dialog.TBBrightness->value(), 50);
}

TEST_F(GrabConfigTest, ConfirmAppliesAWaitingMoveAtOnce)
{
    TFormGrabConfig& dialog = Open();
    dialog.TBHue->setValue(-30);
    dialog.BBConfirmClick();
    EXPECT_FALSE(dialog.TimerConfig->isActive());
    EXPECT_EQ(Writes(), (platform::TCallLog{"WriteControl 2 -30"}));
    EXPECT_EQ(dialog.result(), mrOk);
}

TEST_F(GrabConfigTest, DefaultSetsOnlyTheBarsAwayFromTheirDefault)
{
    Setup.Devices[0].Controls[AMP_BRIGHTNESS] = {true, false, 0, 255, 1, 128, 90};
    Setup.Devices[0].Controls[AMP_CONTRAST] = {true, false, 0, 255, 1, 128, 128};
    Setup.Devices[0].Controls[AMP_HUE] = {true, true, -180, 180, 1, 0, 40}; // cannot be set
    Setup.Devices[0].Controls[AMP_SATURATION] = {true, false, 0, 255, 1, 128, 128};
    TFormGrabConfig& dialog = Open();
    // Saturation's pending 20 is overridden by Default; the later tick shows that the pending move
    // was dropped.
    dialog.TBSaturation->setValue(20); // waiting for the tick
    dialog.BBDefaultClick();
    // Contrast is already at its default 128 and hue cannot be set, so only brightness and
    // saturation are written.
    EXPECT_EQ(Writes(), (platform::TCallLog{"WriteControl 0 128", "WriteControl 3 128"}));
    EXPECT_EQ(dialog.TBBrightness->value(), 128);
    EXPECT_EQ(dialog.TBSaturation->value(), 128);
    EXPECT_EQ(dialog.TBHue->value(), 40);
    dialog.TimerConfigTimer();
    EXPECT_EQ(Writes().size(), 2u) << "a bar set to its default waits for nothing more";
}

TEST_F(GrabConfigTest, TheCaptureWindowsConfigButtonOpensTheDialogModally)
{
    Start();
    TFormGrab& form = ShowGrab();
    // A zero-delay single shot runs inside the modal loop that the Config click starts; Escape
    // closes the dialog as Cancel, so the contrast move to 99 is undone back to 128.
    QTimer::singleShot(0, FormGrabConfig, [] {
        FormGrabConfig->TBContrast->setValue(99);
        QTest::keyClick(FormGrabConfig, Qt::Key_Escape);
    });
    form.BBConfig->click();
    EXPECT_EQ(FormGrabConfig->result(), mrCancel);
    EXPECT_EQ(FormGrabConfig->Grabber, form.Grabber);
    EXPECT_FALSE(FormGrabConfig->TimerConfig->isActive());
    EXPECT_EQ(FormGrabConfig->TBContrast->value(), 128);
}

} // namespace
