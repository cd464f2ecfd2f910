// The V4L2 backend against a camera made of code: what it lists, the sizes
// and controls it maps, and streaming, including a camera pulled out while
// it streams.
#include "platform/videograb/TV4l2Video.h"
#include "tests/platform/videograb/FakeV4l2Io.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using platform::TFrameView;
using platform::TV4l2Video;
using platform::TVideoSizes;

namespace {

// Io is declared before Video, so the fake exists by the time the backend is constructed with it.
// The backend delivers frames through the first sink and a lost stream through the second, and the
// test reads what the sinks gathered.
struct Fixture {
    std::shared_ptr<FakeV4l2Io> Io = std::make_shared<FakeV4l2Io>();
    TV4l2Video Video{Io};
    std::vector<std::vector<std::uint8_t>> Frames; // the first bytes of each frame delivered
    // Kept for the width, height, line length and format of each frame; their Data points into the
    // fake's buffers.
    std::vector<TFrameView> Views;
    int Lost = 0;

    Fixture()
    {
        Video.SetSinks(
            [this](const TFrameView& view) {
                Views.push_back(view);
                // At most four bytes are copied, so a shorter frame is never read past its end.
                Frames.emplace_back(view.Data, view.Data + std::min<std::size_t>(view.Size, 4));
            },
            [this] { ++Lost; });
    }
};

// video1 has no video capture and video3 cannot be opened, so neither is listed. video4 has an
// empty card name and shows by its path. Equal names are numbered from (2) in listing order.
TEST(TV4l2VideoTest, ListsCaptureNodesOnlyWithEqualNamesToldApart)
{
    Fixture f;
    f.Io->Nodes = {{"/dev/video0", "USB Camera"},
                   {"/dev/video1", "USB Camera", V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING},
                   {"/dev/video2", "USB Camera"},
                   {"/dev/video3", "Gone", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, true},
                   {"/dev/video4", ""},
                   {"/dev/video5", "USB Camera"}};
    std::vector<std::string> names;
    ASSERT_TRUE(f.Video.ListDevices(names));
    EXPECT_EQ(names, (std::vector<std::string>{"USB Camera", "USB Camera (2)", "/dev/video4", "USB Camera (3)"}));
    EXPECT_TRUE(f.Io->OpenFds.empty()) << "every node opened to be listed is closed again";

    // "USB Camera (2)" is the second listed camera, video2; only its descriptor stays open and it
    // becomes the stream descriptor.
    ASSERT_TRUE(f.Video.OpenDevice("USB Camera (2)"));
    ASSERT_TRUE(f.Video.StartStreaming());
    EXPECT_EQ(f.Io->StreamFd, *f.Io->OpenFds.begin());
}

// The microscope is listed, then cannot be opened (it went, or another
// program holds it): the camera in use stays open and streams on.
TEST(TV4l2VideoTest, ADeviceThatCannotBeOpenedLeavesTheOneInUseOpen)
{
    Fixture f;
    f.Io->Nodes = {{"/dev/video0", "Camera"}, {"/dev/video1", "Microscope"}};
    ASSERT_TRUE(f.Video.OpenDevice("Camera"));
    f.Io->Nodes[1].OpensLeft = 1; // the listing's open only

    // The failure names the node's path, and the camera opened before it stays open.
    EXPECT_FALSE(f.Video.OpenDevice("Microscope"));
    EXPECT_NE(f.Video.Error().find("Cannot open /dev/video1"), std::string::npos) << f.Video.Error();
    EXPECT_TRUE(f.Video.IsOpen());
    EXPECT_EQ(f.Io->OpenFds.size(), 1u);
    ASSERT_TRUE(f.Video.StartStreaming());
    EXPECT_EQ(f.Io->StreamFd, *f.Io->OpenFds.begin());
}

TEST(TV4l2VideoTest, ListingFailuresAreReported)
{
    Fixture f;
    f.Io->ListFails = true;
    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(f.Video.ListDevices(names));
    // While listing fails, opening the first device fails too and leaves a reason.
    EXPECT_FALSE(f.Video.OpenFirstDevice());
    EXPECT_FALSE(f.Video.Error().empty());

    f.Io->ListFails = false;
    // The only node lacks video capture, so there is nothing to open.
    f.Io->Nodes = {{"/dev/video0", "Meta only", V4L2_CAP_META_CAPTURE}};
    EXPECT_FALSE(f.Video.OpenFirstDevice());
    EXPECT_EQ(f.Video.Error(), "No capture device found");
    EXPECT_FALSE(f.Video.OpenDevice("Elsewhere"));
}

TEST(TV4l2VideoTest, SizesComeFromTheFrameSizeEnumeration)
{
    struct Case {
        const char* Name;
        std::vector<v4l2_frmsizeenum> Sizes;
        std::uint32_t CurrentWidth;
        TVideoSizes Expected;
    };
    // The first case gives the current 640 x 480 from G_FMT as the default, 160 x 120 as the
    // smallest by area and 1920 x 1080 as the largest; 1280 x 720 is neither.
    const Case cases[] = {
        {"discrete, smallest and largest by area",
         {FakeV4l2Io::Discrete(640, 480), FakeV4l2Io::Discrete(160, 120), FakeV4l2Io::Discrete(1920, 1080),
          FakeV4l2Io::Discrete(1280, 720)},
         640,
         {{640, 480}, {160, 120}, {1920, 1080}}},
        {"stepwise", {FakeV4l2Io::Stepwise(16, 16, 4096, 2160)}, 640, {{640, 480}, {16, 16}, {4096, 2160}}},
        {"continuous",
         {FakeV4l2Io::Stepwise(1, 1, 800, 600, V4L2_FRMSIZE_TYPE_CONTINUOUS)},
         640,
         {{640, 480}, {1, 1}, {800, 600}}},
        {"no enumeration: the current size only", {}, 640, {{640, 480}, {640, 480}, {640, 480}}},
        {"sides beyond a packed size are cut to 9999",
         {FakeV4l2Io::Stepwise(0, 0, 20000, 12000)},
         640,
         {{640, 480}, {0, 0}, {9999, 9999}}},
        {"no current size: the largest is the default",
         {FakeV4l2Io::Discrete(320, 240), FakeV4l2Io::Discrete(800, 600)},
         0,
         {{800, 600}, {320, 240}, {800, 600}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Io->FrameSizes = c.Sizes;
        // Only the width is set to 0; the fake's height stays 480.
        f.Io->CurrentWidth = c.CurrentWidth;
        ASSERT_TRUE(f.Video.OpenFirstDevice()) << c.Name;
        const TVideoSizes sizes = f.Video.Sizes();
        EXPECT_EQ(sizes.Default, c.Expected.Default) << c.Name;
        EXPECT_EQ(sizes.Min, c.Expected.Min) << c.Name;
        EXPECT_EQ(sizes.Max, c.Expected.Max) << c.Name;
    }
}

TEST(TV4l2VideoTest, ControlsMapOntoTheAmplifierRecords)
{
    Fixture f;
    // The fields run Min, Max, Step, Default, Value, then Flags, Type, ReadFails; brightness
    // ranges from -64 to 64 with default 0 and value 12.
    f.Io->Controls[V4L2_CID_BRIGHTNESS] = {-64, 64, 1, 0, 12};
    f.Io->Controls[V4L2_CID_CONTRAST] = {0, 100, 5, 50, 35, V4L2_CTRL_FLAG_READ_ONLY};
    f.Io->Controls[V4L2_CID_HUE] = {-180, 180, 1, 0, 0, V4L2_CTRL_FLAG_DISABLED};
    // Saturation is listed, but reading its value fails.
    f.Io->Controls[V4L2_CID_SATURATION] = {0, 255, 1, 128, 128, 0, V4L2_CTRL_TYPE_INTEGER, true};
    ASSERT_TRUE(f.Video.OpenFirstDevice());

    TVideoAmpRange record;
    f.Video.ReadControl(AMP_BRIGHTNESS, record);
    // Initial shows the driver's default, 0, while Current shows the value the driver reads back,
    // 12.
    EXPECT_EQ(std::tuple(record.Min, record.Max, record.Step, record.Default, record.Initial, record.Enabled,
                         record.HasCurrent, record.Current),
              std::tuple(-64, 64, 1, 0, 0, 1, 1, 12));
    f.Video.ReadControl(AMP_CONTRAST, record);
    EXPECT_EQ(record.Enabled, 0) << "a read-only control cannot be set";
    EXPECT_EQ(record.Current, 35);
    f.Video.ReadControl(AMP_HUE, record);
    EXPECT_EQ(record.Enabled, 0);
    f.Video.ReadControl(AMP_SATURATION, record);
    EXPECT_EQ(std::tuple(record.Enabled, record.HasCurrent, record.Initial), std::tuple(1, 0, 128))
        << "without a readable value the record shows its initial position";

    // Once erased, QUERYCTRL fails, and the record comes back disabled with a zero range.
    f.Io->Controls.erase(V4L2_CID_BRIGHTNESS);
    f.Video.ReadControl(AMP_BRIGHTNESS, record);
    EXPECT_EQ(std::tuple(record.Enabled, record.Min, record.Max), std::tuple(0, 0, 0)) << "a missing control";
}

TEST(TV4l2VideoTest, WritingAControlAnswersWhatTheDriverTook)
{
    Fixture f;
    f.Io->Controls[V4L2_CID_CONTRAST] = {0, 100, 5, 50, 50};
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    int current = 0;
    // 73 is rounded down to the step of 5 from the minimum 0 by the fake driver, and WriteControl
    // reports 70.
    ASSERT_TRUE(f.Video.WriteControl(AMP_CONTRAST, 73, current));
    EXPECT_EQ(current, 70);
    // 200 is above Max, so the driver answers ERANGE, and the error names the control.
    EXPECT_FALSE(f.Video.WriteControl(AMP_CONTRAST, 200, current));
    EXPECT_NE(f.Video.Error().find("contrast"), std::string::npos) << f.Video.Error();
    EXPECT_FALSE(f.Video.WriteControl(AMP_HUE, 1, current)) << "no such control";
}

TEST(TV4l2VideoTest, StreamsRgbFramesOfTheGrantedSize)
{
    Fixture f;
    // Eight bytes of padding after each row show whether the backend uses the driver's line length
    // instead of width times 3.
    f.Io->PaddingPerLine = 8;
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    f.Video.SetFrameSize({1600, 1200});
    ASSERT_TRUE(f.Video.StartStreaming());
    // LastFormat holds the request before the driver changed it, so it shows the asked 1600 x
    // 1200, while StreamSize gives the granted size.
    EXPECT_EQ(f.Io->LastFormat.fmt.pix.pixelformat, V4L2_PIX_FMT_RGB24);
    EXPECT_EQ(std::pair(f.Io->LastFormat.fmt.pix.width, f.Io->LastFormat.fmt.pix.height), std::pair(1600u, 1200u));
    EXPECT_EQ(f.Video.StreamSize(), (TSize{1280, 960}));
    // All four buffers are mapped once streaming starts.
    EXPECT_EQ(f.Io->Mapped, 4u);

    ASSERT_TRUE(f.Io->PushFrame(7));
    ASSERT_TRUE(f.Io->PushFrame(9));
    // QTRY_COMPARE runs the event loop until the socket notifier on the eventfd has delivered both
    // frames.
    QTRY_COMPARE(f.Frames.size(), std::size_t(2));
    EXPECT_EQ(f.Frames[0], std::vector<std::uint8_t>(4, 7));
    EXPECT_EQ(f.Frames[1], std::vector<std::uint8_t>(4, 9));
    // The line length is 1280 * 3 + 8 = 3848, padding included.
    EXPECT_EQ(std::tuple(f.Views[0].Width, f.Views[0].Height, f.Views[0].BytesPerLine),
              std::tuple(1280, 960, 1280 * 3 + 8));

    // Each buffer goes back to the driver after its frame: more frames than buffers stream on.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(f.Io->PushFrame(std::uint8_t(i))) << i;
        QTRY_COMPARE(f.Frames.size(), std::size_t(3 + i));
    }
    EXPECT_EQ(f.Lost, 0);
}

TEST(TV4l2VideoTest, YuyvIsTakenAsSentWhereTheCameraHasTheSizeInYuyv)
{
    struct Case {
        TSize Asked;
        platform::TPixelFormat Format;
        TSize Granted;
    };
    const Case cases[] = {
        {{640, 480}, platform::TPixelFormat::Yuyv, {640, 480}},
        {{1280, 720}, platform::TPixelFormat::Rgb24, {1280, 720}}, // YUYV only at 640 x 480 and 320 x 240
        {{320, 240}, platform::TPixelFormat::Yuyv, {320, 240}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The fake sends YUYV natively only at these two sizes.
        f.Io->YuyvSizes = {{640, 480}, {320, 240}};
        ASSERT_TRUE(f.Video.OpenFirstDevice());
        f.Video.SetFrameSize(c.Asked);
        ASSERT_TRUE(f.Video.StartStreaming()) << f.Video.Error();
        EXPECT_EQ(f.Video.StreamFormat(), c.Format) << c.Asked.cx;
        EXPECT_EQ(f.Video.StreamSize(), c.Granted) << c.Asked.cx;
        ASSERT_TRUE(f.Io->PushFrame(5));
        QTRY_COMPARE(f.Views.size(), std::size_t(1));
        EXPECT_EQ(f.Views[0].Format, c.Format);
        // No padding is set, so YUYV rows take two bytes per pixel and RGB rows three.
        EXPECT_EQ(f.Views[0].BytesPerLine, c.Granted.cx * (c.Format == platform::TPixelFormat::Yuyv ? 2 : 3));
    }
}

TEST(TV4l2VideoTest, StoppingGivesTheBuffersBackSoTheDeviceCanRestart)
{
    Fixture f;
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    ASSERT_TRUE(f.Video.StartStreaming());
    f.Video.StopStreaming();
    EXPECT_FALSE(f.Io->Streaming);
    // Stopping streams off and unmaps every buffer.
    EXPECT_EQ(f.Io->Mapped, 0u);
    // A new size can be granted only because the buffers were freed; S_FMT answers EBUSY while
    // they exist.
    f.Video.SetFrameSize({320, 240});
    ASSERT_TRUE(f.Video.StartStreaming()) << f.Video.Error();
    EXPECT_EQ(f.Video.StreamSize(), (TSize{320, 240}));
    f.Video.CloseDevice();
    EXPECT_TRUE(f.Io->OpenFds.empty());
    // Closing releases every descriptor, and no buffer stays mapped.
    EXPECT_EQ(f.Io->Mapped, 0u);
}

TEST(TV4l2VideoTest, AFormatTheDeviceCannotDeliverFailsTheStart)
{
    Fixture f;
    // Every format but YUYV is granted as MJPEG, and without YuyvSizes a YUYV request becomes
    // MJPEG as well.
    f.Io->GrantedFormat = V4L2_PIX_FMT_MJPEG;
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    EXPECT_FALSE(f.Video.StartStreaming());
    EXPECT_EQ(f.Video.Error(), "The capture device cannot deliver its frames as YUYV or RGB");
    EXPECT_FALSE(f.Video.IsStreaming());
}

TEST(TV4l2VideoTest, ACameraPulledOutWhileStreamingEndsTheStream)
{
    Fixture f;
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    ASSERT_TRUE(f.Video.StartStreaming());
    ASSERT_TRUE(f.Io->PushFrame(1));
    QTRY_COMPARE(f.Frames.size(), std::size_t(1));

    // Unplug makes the stream descriptor readable, and the backend's next ioctl on it fails with
    // ENODEV.
    f.Io->Unplug();
    QTRY_COMPARE(f.Lost, 1);
    EXPECT_FALSE(f.Video.IsStreaming());
    EXPECT_FALSE(f.Video.IsOpen());
    // "No such device" is the system's text for ENODEV.
    EXPECT_NE(f.Video.Error().find("No such device"), std::string::npos) << f.Video.Error();
    EXPECT_TRUE(f.Io->OpenFds.empty()) << "the dead descriptor is closed";
    EXPECT_EQ(f.Io->Mapped, 0u);
    // More event processing has to bring no second report of the lost stream.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Lost, 1) << "reported once";

    // Still gone: starting again fails with a reason instead of streaming nothing.
    EXPECT_FALSE(f.Video.StartStreaming());
    EXPECT_FALSE(f.Video.Error().empty());
}

TEST(TV4l2VideoTest, BadFramesAreSkippedUntilNothingElseComes)
{
    Fixture f;
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    ASSERT_TRUE(f.Video.StartStreaming());
    // Two bad frames in a row: the fake takes each bad buffer back itself, and only the third push
    // is delivered, which is why the first frame starts with 3.
    f.Io->BadFrames = 2;
    for (const std::uint8_t value : {1, 2, 3})
        ASSERT_TRUE(f.Io->PushFrame(value));
    QTRY_COMPARE(f.Frames.size(), std::size_t(1));
    EXPECT_EQ(f.Frames[0][0], 3);
    EXPECT_EQ(f.Lost, 0);

    // kMostBadFrames bad frames in a row make the stream count as lost; Lost is checked before
    // each push, so the loss may only come with the last one.
    f.Io->BadFrames = TV4l2Video::kMostBadFrames;
    for (int i = 0; i < TV4l2Video::kMostBadFrames; ++i) {
        ASSERT_EQ(f.Lost, 0) << i;
        ASSERT_TRUE(f.Io->PushFrame(0)) << i;
        // BadFrames drops by one once the backend has dequeued the frame, which is what the loop
        // waits for.
        QTRY_COMPARE(f.Io->BadFrames, TV4l2Video::kMostBadFrames - i - 1);
    }
    EXPECT_EQ(f.Lost, 1);
    // "Input/output error" is the system's text for EIO.
    EXPECT_NE(f.Video.Error().find("Input/output error"), std::string::npos) << f.Video.Error();
}

TEST(TV4l2VideoTest, ACameraPluggedBackInStreamsAgain)
{
    Fixture f;
    ASSERT_TRUE(f.Video.OpenFirstDevice());
    ASSERT_TRUE(f.Video.StartStreaming());
    f.Io->Unplug();
    QTRY_COMPARE(f.Lost, 1);
    // Plugged in again: a fresh fake camera under the same node.
    *f.Io = FakeV4l2Io();
    // StartStreaming succeeds here without a new OpenDevice call.
    ASSERT_TRUE(f.Video.StartStreaming()) << f.Video.Error();
    EXPECT_TRUE(f.Io->Streaming);
    ASSERT_TRUE(f.Io->PushFrame(3));
    QTRY_COMPARE(f.Frames.size(), std::size_t(1));
}

} // namespace
