// The capture window over the synthetic camera: its first show, the lists,
// the layout of the view and the cross-hair, the options written at once,
// grabbing, the modal result and where the capture windows open.
#include "tests/capture/CaptureFixture.h"

#include "capture/MSplit.h"
#include "capture/MSplitLive.h"
#include "platform/gui/ImageFile.h"
#include "tests/support/WindowPlace.h"

#include <QColorDialog>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

namespace {

using platform::TSyntheticControl;

// Format option value for 320 x 240, in the packed form the option stores: the first test shows
// "3000400" choosing 400 x 300, so the value is height times 10000 plus width.
constexpr int kPacked320x240 = 2400320;

// Gives the combo box's texts in display order, so a whole list can be checked with one EXPECT_EQ;
// an empty box gives an empty vector.
std::vector<std::string> Items(const QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// Picks an item as the operator does.
void Pick(QComboBox* combo, const QString& text)
{
    // ASSERT_GE in a void helper only returns from Pick, and the calling test goes on; the missing
    // item's text is printed with the failure.
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt raises only on user interaction, and
    // the form reacts to activated, so it is emitted here by hand.
    emit combo->activated(index);
}

// Reads the saved bitmap back from disk, so a test checks the file's own dimensions rather than a
// widget's.
QSize BmpSize(const char* path) { return platform::ReadBmpFile(path).size(); }

// The remembered width 0 and height 6000 lie outside what the boxes take, so the form puts them
// right as 1 and 5000 and stores those values.
TEST_F(CaptureTest, FirstShowTakesTheRememberedDeviceSizeAndViewOptions)
{
    Start({{OPT_GRAB_DEVICE, "Synthetic Microscope"},
           {OPT_GRAB_FORMAT, "3000400"},
           {OPT_GRAB_STRETCH, "1"},
           {OPT_GRAB_CROSS, "1"},
           {OPT_GRAB_CROSS_COLOR, "255"},
           {OPT_GRAB_USER_SIZE, "1"},
           {OPT_GRAB_WIDTH, "0"},
           {OPT_GRAB_HEIGHT, "6000"}});
    TFormGrab& form = ShowGrab();

    EXPECT_EQ(form.ComboBoxDevices->currentText(), "Synthetic Microscope");
    EXPECT_EQ(form.DeviceName, "Synthetic Microscope");
    // DeviceNames holds every device the synthetic setup lists, in order, not only the one that
    // was opened.
    EXPECT_EQ(form.DeviceNames, (std::vector<std::string>{"Synthetic Camera", "Synthetic Microscope"}));
    EXPECT_TRUE(Logged("OpenDevice Synthetic Microscope"));
    // The remembered format "3000400" reaches the control as a stream of 400x300.
    EXPECT_TRUE(Logged("StartStreaming 400x300"));
    EXPECT_EQ(form.FrameSize, (TSize{400, 300}));
    EXPECT_EQ(form.ComboBoxFormats->currentText(), "400 x 300");

    TVideoAmpRange* brightness = nullptr;
    // GetVideoAmp fills the pointer, and the form must keep that same range for each amp, so the
    // two are compared as pointers.
    form.Grabber->GetVideoAmp(AMP_BRIGHTNESS, brightness);
    EXPECT_EQ(form.AmpRanges[AMP_BRIGHTNESS], brightness);
    EXPECT_NE(form.AmpRanges[AMP_SATURATION], nullptr);

    EXPECT_TRUE(form.CheckBoxStretch->isChecked());
    EXPECT_TRUE(form.CheckBoxCross->isChecked());
    EXPECT_TRUE(form.CrossOn);
    EXPECT_TRUE(form.PanelCrossColor->isVisible());
    // The remembered colour 255 shows on the panel as red.
    EXPECT_EQ(form.PanelCrossColor->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_TRUE(form.CheckBoxSize->isChecked());
    EXPECT_TRUE(form.EditWidth->isVisible());
    // Out-of-range sizes are put right, and what the boxes show is stored at once.
    EXPECT_EQ(form.EditWidth->text(), "1");
    EXPECT_EQ(form.EditHeight->text(), "5000");
    const std::map<std::string, std::string> stored = StoredValues();
    EXPECT_EQ(stored.at("308"), "1");
    EXPECT_EQ(stored.at("309"), "5000");
    EXPECT_TRUE(form.TimerSize->isActive());

    // Right after the first show the window previews, and Confirm and Preview stay off because
    // nothing has been grabbed yet.
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_EQ(Status(0), "Preview");
    EXPECT_TRUE(form.Grabber->isVisible());
    EXPECT_FALSE(form.BBConfirm->isEnabled());
    EXPECT_FALSE(form.BBPreview->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Video");
}

// In every case the first device ends up in use at index 0, and no OpenDevice call is logged,
// because the control already holds that device.
TEST_F(CaptureTest, TheControlHearsOfTheDeviceOnlyWhenItIsNotItsFirst)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Devices;
        std::string Saved;
        std::string InUse;
    };
    const Case cases[] = {
        {"one device, remembered", {"Only"}, "Only", "Only"},
        {"remembered device gone", {"First", "Second"}, "Third", "First"},
        {"nothing remembered", {"First", "Second"}, "", "First"},
    };
    for (const Case& c : cases) {
        // TearDown and then SetUp give each case a fresh fixture inside one test, so one case's
        // Setup and log do not reach the next.
        TearDown();
        SetUp();
        // The device list is rebuilt from the case's names only, and every other device field
        // keeps the TSyntheticDevice defaults.
        Setup.Devices.clear();
        for (const std::string& name : c.Devices) {
            platform::TSyntheticDevice device;
            device.Name = name;
            Setup.Devices.push_back(device);
        }
        Start({{OPT_GRAB_DEVICE, c.Saved}});
        TFormGrab& form = ShowGrab();
        EXPECT_EQ(form.DeviceName, c.InUse) << c.Name;
        EXPECT_EQ(form.ComboBoxDevices->currentIndex(), 0) << c.Name;
        EXPECT_FALSE(std::any_of(Log->begin(), Log->end(), [](const std::string& line) {
            // rfind at position 0 equal to 0 is a starts-with test, run over every logged line.
            return line.rfind("OpenDevice", 0) == 0;
        })) << c.Name;
    }
}

TEST_F(CaptureTest, FormatListStepsBySmallestSizeUpToTheLargest)
{
    struct Case {
        platform::TVideoSizes Sizes;
        std::vector<std::string> Items;
        std::string Selected;
    };
    // The cases read each Sizes triple as default, smallest and largest. The list holds the
    // smallest size times 1, 2, 3 and so on while it fits in the largest, and then the largest. In
    // the first case 160 x 120 steps to 480 x 360 and ends at 640 x 480. In the second, 200 x 150
    // reaches 600 x 450 and 700 x 500 follows. Where the default is not listed, the first item is
    // selected. In the third case the default equals the largest and is listed once, without the
    // default mark.
    const Case cases[] = {
        {{{320, 240}, {160, 120}, {640, 480}},
         {"160 x 120", "320 x 240(default)", "480 x 360", "640 x 480"},
         "320 x 240(default)"},
        {{{640, 480}, {200, 150}, {700, 500}}, {"200 x 150", "400 x 300", "600 x 450", "700 x 500"}, "200 x 150"},
        {{{640, 480}, {320, 240}, {640, 480}}, {"320 x 240", "640 x 480"}, "640 x 480"},
        // A smallest size without width or height cannot be stepped by.
        {{{640, 480}, {0, 120}, {1280, 960}}, {"1280 x 960"}, "1280 x 960"},
        {{{640, 480}, {160, 0}, {1280, 960}}, {"1280 x 960"}, "1280 x 960"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Only the first standard device is kept, so its sizes alone build the list.
        Setup.Devices.resize(1);
        Setup.Devices[0].Sizes = c.Sizes;
        Start();
        TFormGrab& form = ShowGrab();
        EXPECT_EQ(Items(form.ComboBoxFormats), c.Items);
        EXPECT_EQ(form.ComboBoxFormats->currentText().toStdString(), c.Selected);
    }
}

TEST_F(CaptureTest, ChoosingADeviceOrSizeIsRememberedAndRestartsThePreview)
{
    Start();
    TFormGrab& form = ShowGrab();
    // The log is cleared so that only the calls caused by the picks are compared.
    Log->clear();

    Pick(form.ComboBoxDevices, "Synthetic Microscope");
    EXPECT_EQ(StoredValues().at("301"), "Synthetic Microscope");
    // The order is checked as logged: streaming stops, the other device opens, a device closes,
    // and streaming restarts at the new device's default size.
    EXPECT_EQ(*Log, (platform::TCallLog{"StopStreaming", "OpenDevice Synthetic Microscope", "CloseDevice",
                                        "StartStreaming 800x600"}));
    EXPECT_EQ(form.ComboBoxFormats->currentText(), "800 x 600(default)") << "the new device's own sizes";
    EXPECT_EQ(form.FrameSize, (TSize{800, 600}));
    EXPECT_EQ(StoredValues().count("302"), 0u) << "a device's default size is not a choice";

    Log->clear();
    Pick(form.ComboBoxFormats, "400 x 300");
    // A listed size is stored in packed form at once, 3000400 for 400 x 300, and the frame size is
    // set before the stream restarts.
    EXPECT_EQ(StoredValues().at("302"), "3000400");
    EXPECT_EQ(*Log, (platform::TCallLog{"SetFrameSize 400x300", "StopStreaming", "StartStreaming 400x300"}));
}

// The microscope is listed, but it cannot be opened (false), or it opens and
// will not stream because another program streams from it (true).
class RefusedDeviceTest : public CaptureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedDeviceTest, ADeviceThatCannotBeOpenedIsToldAndTheOneInUseStaysChosen)
{
    (GetParam() ? Setup.Devices[1].Busy : Setup.Devices[1].Unavailable) = true;
    Start();
    TFormGrab& form = ShowGrab();
    // The camera is first set to 320 x 240, so a restart at the chosen size can be told apart from
    // one at the default.
    Pick(form.ComboBoxFormats, "320 x 240");
    Log->clear();

    Pick(form.ComboBoxDevices, "Synthetic Microscope");
    EXPECT_EQ(Status(1), "Cannot open the capture device \"Synthetic Microscope\"");
    EXPECT_EQ(form.ComboBoxDevices->currentText(), "Synthetic Camera");
    EXPECT_EQ(form.DeviceName, "Synthetic Camera");
    // An operator's refused pick writes nothing, which differs from a refused remembered device,
    // whose replacement is stored.
    EXPECT_EQ(StoredValues().count("301"), 0u) << "the device in use was never changed";
    EXPECT_EQ(Video().Device()->Name, "Synthetic Camera");
    EXPECT_TRUE(Video().IsStreaming()) << "the preview goes on";
    ASSERT_FALSE(Log->empty());
    EXPECT_EQ(Log->back(), "StartStreaming 320x240") << "at the size chosen";
    EXPECT_EQ(form.ComboBoxFormats->currentText(), "320 x 240") << "the sizes of the device in use";
    EXPECT_TRUE(form.Grabber->isVisible());

    // Picking the same refused device a second time is refused again, and the combo goes back to
    // the camera.
    Pick(form.ComboBoxDevices, "Synthetic Microscope");
    EXPECT_EQ(form.ComboBoxDevices->currentText(), "Synthetic Camera") << "asked again, refused again";
}

// A previous run stored the microscope; this time it cannot be opened, or
// it opens and will not stream.
TEST_P(RefusedDeviceTest, ARememberedDeviceThatCannotBeOpenedGivesWayToTheFirst)
{
    (GetParam() ? Setup.Devices[1].Busy : Setup.Devices[1].Unavailable) = true;
    Start({{OPT_GRAB_DEVICE, "Synthetic Microscope"}});
    TFormGrab& form = ShowGrab();
    EXPECT_EQ(Status(1), "Cannot open the capture device \"Synthetic Microscope\"");
    EXPECT_EQ(form.ComboBoxDevices->currentText(), "Synthetic Camera");
    EXPECT_EQ(form.DeviceName, "Synthetic Camera");
    // The fallback device is written over the remembered one, so it is opened first on the next
    // start.
    EXPECT_EQ(StoredValues().at("301"), "Synthetic Camera") << "the next start opens the device that works";
    EXPECT_EQ(Video().Device()->Name, "Synthetic Camera");
    EXPECT_TRUE(Video().IsStreaming());
    EXPECT_TRUE(form.Grabber->isVisible());
    EXPECT_TRUE(form.ComboBoxDevices->isEnabled()) << "the operator may pick again";
    EXPECT_EQ(form.ComboBoxFormats->currentText(), "640 x 480(default)");
}

// Bool() runs each RefusedDeviceTest twice: false marks the microscope Unavailable, and true marks
// it Busy.
INSTANTIATE_TEST_SUITE_P(UnavailableOrBusy, RefusedDeviceTest, ::testing::Bool());

// Another program streams from both devices: the first cannot take the
// remembered one's place, and the window must not name one device while the
// control holds the other.
TEST_F(CaptureTest, WhenNoDeviceWillPreviewTheRememberedOneStaysInUse)
{
    Setup.Devices[0].Busy = true;
    Setup.Devices[1].Busy = true;
    // Both devices are busy, so the fallback to the first fails too. The microscope is kept in
    // both the window and the control, and its last start at the remembered 400x300 does not
    // stream.
    Start({{OPT_GRAB_DEVICE, "Synthetic Microscope"}, {OPT_GRAB_FORMAT, "3000400"}});
    TFormGrab& form = ShowGrab();
    EXPECT_EQ(form.ComboBoxDevices->currentText(), "Synthetic Microscope");
    EXPECT_EQ(form.DeviceName, "Synthetic Microscope");
    EXPECT_EQ(Video().Device()->Name, "Synthetic Microscope") << "the control holds the device the window names";
    ASSERT_FALSE(Log->empty());
    EXPECT_EQ(Log->back(), "StartStreaming 400x300") << "tried last at the remembered size";
    EXPECT_FALSE(Video().IsStreaming());
}

// A camera of 640 x 480, 1280 x 720 and 1920 x 1080: the list steps by the
// smallest size and so offers 1280 x 960, which the camera answers with the
// nearest size it has.
TEST_F(CaptureTest, ASizeTheDeviceDoesNotGrantIsShownAndGrabbedAtTheSizeItGrants)
{
    Setup.Devices[0].Sizes = {{640, 480}, {640, 480}, {1920, 1080}};
    // Granted lists the sizes the camera actually streams. A requested 1280 x 960 is answered with
    // 1280 x 720, and the list and the grab follow what is granted.
    Setup.Devices[0].Granted = {{640, 480}, {1280, 720}, {1920, 1080}};
    Start({{OPT_GRAB_STRETCH, "1"}});
    TFormGrab& form = ShowGrab();
    EXPECT_EQ(Items(form.ComboBoxFormats), (std::vector<std::string>{"640 x 480(default)", "1280 x 960", "1920 x 1080"}));

    Pick(form.ComboBoxFormats, "1280 x 960");
    EXPECT_TRUE(Logged("StartStreaming 1280x720"));
    EXPECT_EQ(form.FrameSize, (TSize{1280, 720}));
    EXPECT_EQ(form.ComboBoxFormats->currentText(), "1280 x 720") << "the list says what is streamed";
    EXPECT_EQ(form.Grabber->size(), QSize(1280, 720)) << "real size is the frame's own";
    GrabFrame();
    EXPECT_EQ(BmpSize(TFormGrab::GrabFile), QSize(1280, 720));
    EXPECT_EQ(form.ImageGrab->size(), QSize(1280, 720));

    // A size the list already holds is selected.
    form.BBPreview->click();
    // 1280 x 720 has now been added to the list. Picking 1920 x 1080 and then the default still
    // leaves four items, because a size the list holds is selected rather than added again.
    Pick(form.ComboBoxFormats, "1920 x 1080");
    Pick(form.ComboBoxFormats, "640 x 480(default)");
    EXPECT_EQ(form.FrameSize, (TSize{640, 480}));
    EXPECT_EQ(Items(form.ComboBoxFormats).size(), 4u);
}

// The view's inner area is made 400 x 300 for the layout tests.
void FixRoom(TFormGrab& form, int width = 400, int height = 300)
{
    // The inner area comes out 4 pixels smaller than the scroll box each way, which the ASSERT
    // checks through Room().
    form.ScrollBoxGrab->setFixedSize(width + 4, height + 4);
    // Lets the layout apply the new fixed size before Room() is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(form.Room(), QSize(width, height));
}

TEST_F(CaptureTest, ThePreviewFillsShowsRealSizeOrTheCustomSize)
{
    struct Case {
        const char* Name;
        bool RealSize;
        bool Custom;
        QString Width;
        QString Height;
        QRect Expected;
    };
    // Sizes are centred in the 400 x 300 room. A real 320 x 240 picture goes at ((400-320)/2,
    // (300-240)/2) = (40, 30). A custom 100 x 50 goes at (150, 125). An unreadable width sets both
    // sides to 1, giving (199, 149). A custom width of 500 is wider than the room and starts at x
    // 0, while its height of 20 is still centred at (300-20)/2 = 140.
    const Case cases[] = {
        {"fill", false, false, "", "", {0, 0, 400, 300}},
        {"real size, centred", true, false, "", "", {40, 30, 320, 240}},
        {"custom size wins", true, true, "100", "50", {150, 125, 100, 50}},
        {"custom larger than the view", false, true, "500", "20", {0, 140, 500, 20}},
        {"width not a number: both 1", false, true, "", "50", {199, 149, 1, 1}},
        {"height not a number: height 1", false, true, "100", "", {150, 149, 100, 1}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Start({{OPT_GRAB_FORMAT, std::to_string(kPacked320x240)}});
        TFormGrab& form = ShowGrab();
        FixRoom(form);
        form.EditWidth->setText(c.Width);
        form.EditHeight->setText(c.Height);
        form.CheckBoxStretch->setChecked(c.RealSize);
        form.CheckBoxSize->setChecked(c.Custom);
        // LayoutView is called once all four inputs are set, so the geometry reflects them
        // together.
        form.LayoutView();
        EXPECT_EQ(form.Grabber->geometry(), c.Expected) << c.Name;
    }
}

TEST_F(CaptureTest, CrossHairIsFortyOneDashesAcrossThePicture)
{
    // The remembered colour 65280 is expected back as green on the dashes.
    Start({{OPT_GRAB_FORMAT, std::to_string(kPacked320x240)}, {OPT_GRAB_CROSS_COLOR, "65280"}});
    TFormGrab& form = ShowGrab();
    FixRoom(form);
    form.CheckBoxStretch->setChecked(true);
    form.CheckBoxCross->setChecked(true);
    // Turning the cross on is stored at once.
    EXPECT_EQ(StoredValues().at("304"), "1");

    ASSERT_EQ(form.CrossHoriz.size(), 41u);
    ASSERT_EQ(form.CrossVert.size(), 41u);
    // The picture is 320 x 240 at (40, 30): dashes of ceil(320 / 81) = 4 at
    // every 640 / 81 pixels on the middle row, and of ceil(240 / 81) = 3 at
    // every 480 / 81 pixels on the middle column.
    for (int i = 0; i < 41; ++i) {
        const QFrame* horiz = form.CrossHoriz[i];
        const QFrame* vert = form.CrossVert[i];
        ASSERT_TRUE(horiz->isVisible() && vert->isVisible()) << i;
        EXPECT_EQ(horiz->geometry(), QRect(40 + i * 640 / 81, 150, 4, 1)) << i;
        EXPECT_EQ(vert->geometry(), QRect(200, 30 + i * 480 / 81, 1, 3)) << i;
        EXPECT_EQ(horiz->palette().color(QPalette::Window), QColor(Qt::green)) << i;
    }
    // The last dash, i = 40, starts at 40 + 40*640/81 = 40 + 316 = 356. It is 4 wide, so it ends
    // at 359, which is 40 + 320 - 1.
    EXPECT_EQ(form.CrossHoriz.back()->geometry().right(), 40 + 320 - 1) << "the last dash ends at the edge";

    form.CheckBoxCross->setChecked(false);
    EXPECT_TRUE(std::none_of(form.CrossHoriz.begin(), form.CrossHoriz.end(), [](QFrame* dash) { return dash->isVisible(); }));
    EXPECT_FALSE(form.PanelCrossColor->isVisible());
    EXPECT_EQ(StoredValues().at("304"), "0");
}

TEST_F(CaptureTest, TheCrossHairColourComesFromTheColourDialog)
{
    Start({{OPT_GRAB_CROSS, "1"}});
    TFormGrab& form = ShowGrab();
    // The colour dialog runs modally inside the mouse click, so its answer is queued on a zero
    // timer. The timer fires in the dialog's own event loop and has the dialog as its context.
    QTimer::singleShot(0, form.ColorDialog, [&form] {
        form.ColorDialog->setCurrentColor(Qt::blue);
        form.ColorDialog->accept();
    });
    QTest::mouseClick(form.PanelCrossColor, Qt::LeftButton);
    // An accepted colour is stored at once and repaints the dashes.
    EXPECT_EQ(StoredValues().at("305"), std::to_string(clBlue));
    EXPECT_EQ(form.CrossHoriz[0]->palette().color(QPalette::Window), QColor(Qt::blue));

    QTimer::singleShot(0, form.ColorDialog, [&form] {
        form.ColorDialog->setCurrentColor(Qt::yellow);
        form.ColorDialog->reject();
    });
    QTest::mouseClick(form.PanelCrossColor, Qt::LeftButton);
    // A rejected dialog keeps the previous blue, even though yellow was current in it.
    EXPECT_EQ(form.CrossHoriz[0]->palette().color(QPalette::Window), QColor(Qt::blue));
}

TEST_F(CaptureTest, SizeEditsTakeDigitsOnlyAndAreClamped)
{
    Start({{OPT_GRAB_USER_SIZE, "1"}});
    TFormGrab& form = ShowGrab();
    form.EditWidth->clear();
    // Letters, the minus sign and the dot are refused as typed, so only "705" remains and is
    // stored.
    QTest::keyClicks(form.EditWidth, "7a-0.5");
    EXPECT_EQ(form.EditWidth->text(), "705");
    EXPECT_EQ(StoredValues().at("308"), "705");
    // 0 is raised to 1 and 9999 is lowered to 5000, as in the first test.
    form.EditHeight->setText("0");
    EXPECT_EQ(form.EditHeight->text(), "1");
    form.EditHeight->setText("9999");
    EXPECT_EQ(form.EditHeight->text(), "5000");
    form.EditHeight->clear();
    EXPECT_EQ(form.EditHeight->text(), "") << "an emptied box stays empty while the operator types";
    EXPECT_EQ(StoredValues().at("309"), "");

    // Turning the custom size off hides the boxes and stores the switch at once.
    form.CheckBoxSize->setChecked(false);
    EXPECT_FALSE(form.EditWidth->isVisible());
    EXPECT_EQ(StoredValues().at("307"), "0");
}

TEST_F(CaptureTest, AGrabShowsTheStillAndConfirmAnswersOk)
{
    Start();
    TFormGrab& form = ShowGrab();
    GrabFrame();
    EXPECT_EQ(form.State, GRAB_STATE_STILL);
    EXPECT_TRUE(form.Grabbed);
    EXPECT_TRUE(form.BBConfirm->isEnabled());
    EXPECT_TRUE(form.BBPreview->isEnabled());
    EXPECT_FALSE(form.BBGrab->isEnabled());
    EXPECT_FALSE(form.ComboBoxDevices->isEnabled());
    EXPECT_TRUE(form.ImageGrab->isVisible());
    EXPECT_FALSE(form.Grabber->isVisible());
    EXPECT_FALSE(form.Grabber->IsPreviewing());
    EXPECT_EQ(Status(0), "Image");
    EXPECT_EQ(Status(1), "Image Grabbed");
    // With no custom size, the file keeps the camera's 640 x 480.
    EXPECT_EQ(BmpSize(TFormGrab::GrabFile), QSize(640, 480));
    EXPECT_FALSE(form.ImageGrab->pixmap().isNull());

    form.BBPreview->click();
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_TRUE(form.Grabber->IsPreviewing());
    form.hide();

    // Shown modally: confirmed after a grab, the answer is OK.
    QTimer::singleShot(0, &form, [this] { GrabFrame(); FormGrab->BBConfirm->click(); });
    EXPECT_EQ(form.exec(), mrOk);
    // Once the modal showing ends, the window is idle and the preview has stopped.
    EXPECT_EQ(form.State, GRAB_STATE_IDLE);
    EXPECT_FALSE(form.Grabber->IsPreviewing());

    // Shown again, it starts afresh: nothing grabbed during this showing.
    form.show();
    // Showing the window again resets Grabbed and Confirm from the earlier showing.
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_FALSE(form.Grabbed);
    EXPECT_FALSE(form.BBConfirm->isEnabled());
    EXPECT_TRUE(form.Grabber->IsPreviewing());
}

TEST_F(CaptureTest, EveryOtherWayOutAnswersCancel)
{
    Setup.GrabError = "Disk full";
    Start();
    TFormGrab& form = ShowGrab();
    form.hide();
    // With GrabError set, the grab in the second way fails, so both Confirm clicks come with
    // nothing grabbed; Confirm is enabled by hand because the form keeps it off. Each way must
    // answer mrCancel, stop the preview and leave Grabbed false.
    const std::function<void()> ways[] = {
        [] { FormGrab->BBConfirm->setEnabled(true), FormGrab->BBConfirm->click(); }, // nothing grabbed
        [this] { GrabFrame(); FormGrab->BBConfirm->setEnabled(true), FormGrab->BBConfirm->click(); },
        [] { FormGrab->BBCancel->click(); },
        [] { FormGrab->close(); },
        [] { QTest::keyClick(FormGrab, Qt::Key_Escape); },
    };
    for (const auto& way : ways) {
        QTimer::singleShot(0, &form, way);
        EXPECT_EQ(form.exec(), mrCancel);
        EXPECT_FALSE(form.Grabber->IsPreviewing());
        EXPECT_FALSE(form.Grabbed);
    }
}

TEST_F(CaptureTest, AFailedGrabSaysWhyAndKeepsThePreview)
{
    Setup.GrabError = "Disk full";
    Start();
    TFormGrab& form = ShowGrab();
    GrabFrame();
    QCoreApplication::processEvents(); // the error event follows the grab event
    EXPECT_EQ(Status(1), "Grab Image Error:Disk full");
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_FALSE(form.BBConfirm->isEnabled());
    EXPECT_FALSE(form.Grabbed);

    // A click on the view puts the message away.
    QTest::mouseClick(form.ScrollBoxGrabContents, Qt::LeftButton);
    // The click clears the status text.
    EXPECT_EQ(Status(1), "");
}

TEST_F(CaptureTest, AnErrorWhoseTextIsNoTextShowsOnlyTheGrabError)
{
    Setup.GrabError = "Disk full";
    // The error then carries no text, so the status drops the colon and the reason.
    Setup.ErrorNotText = true;
    Start();
    ShowGrab();
    GrabFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(1), "Grab Image Error");
}

TEST_F(CaptureTest, AGrabbedFileThatCannotBeReadKeepsThePreview)
{
    // The file starts like a bitmap but cannot be read as one, so the grab is refused and the
    // preview resumes.
    Setup.GrabFileBytes = "BM but not a bitmap";
    Start();
    TFormGrab& form = ShowGrab();
    GrabFrame();
    EXPECT_EQ(Status(1), "Open Image File Error");
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_FALSE(form.BBConfirm->isEnabled());
    EXPECT_FALSE(form.Grabbed);
}

TEST_F(CaptureTest, TheCustomSizeIsTheSizeOfTheSavedFile)
{
    Start({{OPT_GRAB_USER_SIZE, "1"}, {OPT_GRAB_WIDTH, "100"}, {OPT_GRAB_HEIGHT, "100"}});
    TFormGrab& form = ShowGrab();
    GrabFrame();
    EXPECT_EQ(form.ImageGrab->size(), QSize(100, 100));
    EXPECT_EQ(BmpSize(TFormGrab::GrabFile), QSize(100, 100));

    // Off, the file stays exactly as the control wrote it.
    form.CheckBoxSize->setChecked(false);
    form.BBPreview->click();
    GrabFrame();
    platform::TVideoFrame first; // the first frame after the preview restarted
    first.Width = 640;
    first.Height = 480;
    // The first frame after the restart is rebuilt from the device's controls, and the saved file
    // must equal it pixel for pixel.
    platform::DrawTestPattern(0, Setup.Devices[0].Controls, first);
    EXPECT_EQ(platform::ReadBmpFile(TFormGrab::GrabFile), platform::FrameToImage(first));
}

TEST_F(CaptureTest, AGrabHandedOverByMessageCountsAsTheWindowsOwn)
{
    Start();
    TFormGrab& form = ShowGrab();
    GrabFrame();
    form.BBPreview->click();
    // Grabbed is reset so that the later check shows it was the event that set it.
    form.Grabbed = false;

    // sendEvent delivers the event at once; -3 is handled as a failed grab and 0 as a successful
    // one.
    TSampleGrabbedEvent failed(-3);
    QCoreApplication::sendEvent(&form, &failed);
    EXPECT_EQ(Status(1), "Grab Image Error");
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);

    TSampleGrabbedEvent grabbed(0);
    QCoreApplication::sendEvent(&form, &grabbed);
    EXPECT_EQ(form.State, GRAB_STATE_STILL);
    EXPECT_TRUE(form.Grabbed);
    EXPECT_EQ(Status(1), "Image Grabbed");
}

TEST_F(CaptureTest, WithoutACameraTheWindowSaysSoAndOffersNothing)
{
    Setup.Devices.clear();
    Start();
    TFormGrab& form = ShowGrab();
    EXPECT_EQ(Status(1), "No Grab Device Found");
    EXPECT_EQ(form.State, GRAB_STATE_IDLE);
    for (QWidget* control : std::initializer_list<QWidget*>{form.BBGrab, form.BBConfig, form.BBPreview,
                                                            form.ComboBoxDevices, form.ComboBoxFormats})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(form.Initialized);
    form.hide();

    // A camera plugged in meanwhile is found at the next show.
    Setup = platform::TSyntheticSetup::Standard();
    // The standard setup is restored while the window is hidden.
    Setup.FrameInterval = 100000;
    // Initialized is still false, so this show initialises again and finds the device that was
    // added.
    form.show();
    EXPECT_TRUE(form.Initialized);
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_TRUE(form.BBGrab->isEnabled());
}

TEST_F(CaptureTest, ADeviceListThatCannotBeReadLeavesNothingToGrabWith)
{
    Setup.FailDeviceList = true;
    Start();
    TFormGrab& form = ShowGrab();
    EXPECT_FALSE(form.Initialized);
    EXPECT_EQ(form.State, GRAB_STATE_IDLE);
    EXPECT_FALSE(form.BBGrab->isEnabled());
    EXPECT_FALSE(form.BBConfig->isEnabled());
    EXPECT_FALSE(form.Grabber->IsPreviewing());
}

TEST_F(CaptureTest, APreviewThatWillNotStartHidesTheViewAndLocksTheChoices)
{
    // The device list opens, but no stream starts. The window still enters the preview state,
    // hides the view and disables the choices.
    Setup.FailStartStreaming = true;
    Start();
    TFormGrab& form = ShowGrab();
    EXPECT_EQ(form.State, GRAB_STATE_PREVIEW);
    EXPECT_FALSE(form.Grabber->isVisible());
    EXPECT_FALSE(form.ComboBoxDevices->isEnabled());
    EXPECT_FALSE(form.ComboBoxFormats->isEnabled());
    EXPECT_FALSE(form.CheckBoxStretch->isEnabled());

    // A grab then fails with the reason instead of hanging.
    GrabFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(1), "Grab Image Error:The preview is not running, so there is no frame to grab");
}

TEST_F(CaptureTest, ACameraLostWhileWatchingIsReported)
{
    // The second NextFrame comes after the loss. errors.wait runs the event loop for up to 1000 ms
    // until OnError is emitted.
    Setup.LoseAfterFrames = 1;
    Start();
    ShowGrab();
    QSignalSpy errors(FormGrab->Grabber, &TVideoSampleGrab::OnError);
    Video().NextFrame();
    Video().NextFrame();
    ASSERT_TRUE(errors.wait(1000));
    EXPECT_EQ(Status(1), "Grab Image Error:The synthetic camera was disconnected");
}

TEST_F(CaptureTest, CaptureAndCompareWindowsOpenInTheMiddleOfTheScreenEveryTime)
{
    Start();
    TFormSplit split;
    TFormSplitLive splitLive;
    const std::pair<const char*, QDialog*> windows[] = {
        {"capture", FormGrab}, {"adjustment", FormGrabConfig}, {"compare", &split}, {"live compare", &splitLive}};
    for (const auto& [name, window] : windows) {
        std::vector<QRect> places;
        // Three openings of each window must all be centred and all at the first one's place.
        for (int opening = 0; opening < 3; ++opening) {
            // Inside each exec's own loop the settled geometry is recorded and the window is
            // rejected so that exec returns. The pointer is init-captured because a structured
            // binding cannot be captured directly before C++20.
            QTimer::singleShot(0, window, [&places, window = window] {
                places.push_back(SettledGeometry(window));
                window->reject();
            });
            window->exec();
        }
        for (const QRect& place : places) {
            EXPECT_TRUE(InTheMiddle(place)) << name << ": " << PlaceText(place);
            EXPECT_EQ(place, places.front()) << name << ": " << PlaceText(place) << " after " << PlaceText(places.front());
        }
    }
}

} // namespace
