/*
 * Produces a synthetic camera whose frames are a YUYV test pattern: colour bars, a grey ramp, a
 * dark grid and a checkered square that moves each frame, all coloured by the device's brightness,
 * contrast, hue and saturation controls. TSyntheticVideo works as a video backend driven by a
 * TSyntheticSetup. Opening a device resets the frame size to the device's default. StartStreaming
 * picks the stream size and starts a Qt timer whose timeouts call NextFrame. The background is
 * redrawn only when backgroundStale_ is set, and each frame is a copy of it with the square drawn
 * on top. Setup flags make listing, streaming, grabbing or error text fail on purpose, and
 * LoseAfterFrames simulates a disconnection.
 */
#include "platform/videograb/TSyntheticVideo.h"

#include "platform/system/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace platform {

namespace {

constexpr int kGridSpacing = 50;   // pixels between the grid lines
constexpr int kSquareStep = 4;     // pixels the square moves each frame
constexpr int kCheckerCell = 4;    // cells of the moving square's checker

struct TRgb {
    int r, g, b;
};

// The eight bars from left to right: white, yellow, cyan, green, magenta,
// red, blue, black.
constexpr std::array<TRgb, 8> kBars{{{235, 235, 235},
                                     {235, 235, 16},
                                     {16, 235, 235},
                                     {16, 235, 16},
                                     {235, 16, 235},
                                     {235, 16, 16},
                                     {16, 16, 235},
                                     {16, 16, 16}}};

// Rounds to the nearest integer before clamping, so 255.6 gives 255 and -0.4 gives 0.
int Clamp8(double value) { return int(std::clamp(std::lround(value), 0L, 255L)); }

// BT.601 studio range, as cameras send YUYV.
std::uint8_t LumaOf(TRgb c) { return std::uint8_t(16 + ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8)); }
// Fixed-point weights with +128 to round before the shift. Pure white (255,255,255) gives luma 16
// + 219 = 235, and both colour differences 128.
std::uint8_t BlueDifferenceOf(TRgb c) { return std::uint8_t(128 + ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8)); }
std::uint8_t RedDifferenceOf(TRgb c) { return std::uint8_t(128 + ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8)); }

constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kWhiteLuma = 235;
// A colour difference of 128 means none, so a pixel with this U and V is grey.
constexpr std::uint8_t kNoColour = 128;

// How far a control stands from its default, as a fraction of its range.
double Offset(const TSyntheticControl& control)
{
    // A missing control or an empty range counts as sitting at its default, which also avoids
    // dividing by zero.
    if (!control.Present || control.Max <= control.Min)
        return 0;
    // For example, Value 200, Default 128 and range 0..255 give 72 / 255, about 0.28.
    return double(control.Value - control.Default) / double(control.Max - control.Min);
}

// Brightness, contrast, hue and saturation as a camera applies them: on the
// luminance and on the colour difference around it.
class TColourAdjustment {
public:
    // At defaults, brightness adds 0 and contrast and saturation are 1. An offset of +0.5 doubles
    // them and -0.5 brings them to 0; max keeps them from going negative.
    explicit TColourAdjustment(const std::array<TSyntheticControl, AMP_COUNT>& controls)
        : brightness_(Offset(controls[AMP_BRIGHTNESS]) * 255)
        , contrast_(std::max(0.0, 1 + 2 * Offset(controls[AMP_CONTRAST])))
        , saturation_(std::max(0.0, 1 + 2 * Offset(controls[AMP_SATURATION])))
    {
        // The hue offset maps to a full turn, so an offset of 0.25 rotates the colour differences
        // by 90 degrees.
        const double hue = Offset(controls[AMP_HUE]) * 2 * std::numbers::pi;
        cos_ = std::cos(hue);
        sin_ = std::sin(hue);
    }

    // Splits the colour into BT.601 luma and the B−Y and R−Y differences, rotates those by hue and
    // scales them by saturation. Luma is stretched around 128 by contrast and shifted by
    // brightness. Green is then solved from the luma equation. At default controls the colour
    // comes back unchanged up to rounding.
    TRgb Apply(TRgb colour) const
    {
        const double y = 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
        const double u = colour.b - y;
        const double v = colour.r - y;
        const double u2 = (u * cos_ - v * sin_) * saturation_;
        const double v2 = (u * sin_ + v * cos_) * saturation_;
        const double y2 = (y - 128) * contrast_ + 128 + brightness_;
        const double r = y2 + v2;
        const double b = y2 + u2;
        return {Clamp8(r), Clamp8((y2 - 0.299 * r - 0.114 * b) / 0.587), Clamp8(b)};
    }

private:
    double brightness_;
    double contrast_;
    double saturation_;
    double cos_ = 1;
    double sin_ = 0;
};

// Resizing keeps the bytes already present, so the old picture stays in the buffer until something
// redraws it.
void ShapeFrame(int width, int height, TVideoFrame& frame)
{
    frame.Width = width;
    frame.Height = height;
    frame.Format = TPixelFormat::Yuyv;
    frame.BytesPerLine = int(RowBytes(TPixelFormat::Yuyv, width));
    frame.Pixels.resize(std::size_t(frame.BytesPerLine) * std::size_t(height));
}

// Colour bars over the upper two thirds, a grey ramp below, a dark grid.
void DrawBackground(const std::array<TSyntheticControl, AMP_COUNT>& controls, TVideoFrame& frame)
{
    const TColourAdjustment adjust(controls);
    // A height of 480 gives bars on rows 0 to 319 and the ramp below.
    const int barsHeight = frame.Height * 2 / 3;
    const auto colourAt = [&](int x, int y) -> TRgb {
        if (x >= frame.Width)
            x = frame.Width - 1; // the unused half of a last, odd pair
        // The grid lines fall on every 50th column and row, starting at 0, over both the bars and
        // the ramp.
        if (x % kGridSpacing == 0 || y % kGridSpacing == 0)
            return {40, 40, 40};
        if (y < barsHeight)
            return kBars[std::size_t(std::int64_t(x) * int(kBars.size()) / frame.Width)];
        // Runs from 0 at the first column to 255 at the last; max guards a frame one pixel wide.
        const int grey = int(std::int64_t(x) * 255 / std::max(1, frame.Width - 1));
        return {grey, grey, grey};
    };
    for (int y = 0; y < frame.Height; ++y) {
        std::uint8_t* pair = frame.Pixels.data() + std::size_t(y) * std::size_t(frame.BytesPerLine);
        // YUYV keeps two pixels in four bytes. Each pixel gets its own luma, and the pair shares U
        // and V taken from the mean of the two adjusted colours.
        for (int x = 0; x < frame.Width; x += 2, pair += 4) {
            const TRgb left = adjust.Apply(colourAt(x, y));
            const TRgb right = adjust.Apply(colourAt(x + 1, y));
            const TRgb mean{(left.r + right.r) / 2, (left.g + right.g) / 2, (left.b + right.b) / 2};
            pair[0] = LumaOf(left);
            pair[1] = BlueDifferenceOf(mean);
            pair[2] = LumaOf(right);
            pair[3] = RedDifferenceOf(mean);
        }
    }
}

// A black and white checkered square crossing the frame from left to right
// on its middle row, a few pixels further each frame.
void DrawMovingSquare(int number, TVideoFrame& frame)
{
    // With height 480 the square's side is 60 pixels; it is never under 8.
    const int side = std::max(8, frame.Height / 8);
    const int travel = std::max(1, frame.Width - side);
    // The position wraps modulo travel. With width 640 and side 60, travel is 580, so frame 144
    // sits at 576 and frame 145 back at 0. A negative number counts as 0.
    const int left = int(std::int64_t(std::max(number, 0)) * kSquareStep % travel);
    const int top = std::max(0, (frame.Height - side) / 2);
    for (int y = top; y < std::min(frame.Height, top + side); ++y) {
        std::uint8_t* row = frame.Pixels.data() + std::size_t(y) * std::size_t(frame.BytesPerLine);
        for (int x = left; x < std::min(frame.Width, left + side); ++x) {
            const bool white = ((x - left) / kCheckerCell + (y - top) / kCheckerCell) % 2 == 0;
            // Only this pixel's luma byte is written, but the pair's chroma is set to neutral. A
            // square edge on an odd column therefore also greys its left neighbour.
            std::uint8_t* pair = row + std::size_t(x / 2) * 4;
            pair[(x % 2) * 2] = white ? kWhiteLuma : kBlackLuma;
            pair[1] = kNoColour;
            pair[3] = kNoColour;
        }
    }
}

TSyntheticDevice MakeDevice(std::string name, TVideoSizes sizes)
{
    TSyntheticDevice device;
    device.Name = std::move(name);
    device.Sizes = sizes;
    return device;
}

std::string SizeText(TSize size) { return std::to_string(size.cx) + "x" + std::to_string(size.cy); }

} // namespace

// Two devices, each given three sizes.
TSyntheticSetup TSyntheticSetup::Standard()
{
    TSyntheticSetup setup;
    setup.Devices = {MakeDevice("Synthetic Camera", {{640, 480}, {160, 120}, {1280, 960}}),
                     MakeDevice("Synthetic Microscope", {{800, 600}, {200, 150}, {1600, 1200}})};
    return setup;
}

// Draws at the frame's current size and forces the YUYV format; an empty frame is left as it is.
void DrawTestPattern(int number, const std::array<TSyntheticControl, AMP_COUNT>& controls, TVideoFrame& frame)
{
    if (frame.Empty())
        return;
    ShapeFrame(frame.Width, frame.Height, frame);
    DrawBackground(controls, frame);
    DrawMovingSquare(number, frame);
}

// A null log is replaced by a new one. A negative frame interval becomes 0. Each timer timeout
// produces one frame.
TSyntheticVideo::TSyntheticVideo(TSyntheticSetup setup, std::shared_ptr<TCallLog> log)
    : setup_(std::move(setup))
    , log_(log ? std::move(log) : std::make_shared<TCallLog>())
{
    timer_.setInterval(std::max(0, setup_.FrameInterval));
    QObject::connect(&timer_, &QTimer::timeout, [this] { NextFrame(); });
}

TSyntheticVideo::~TSyntheticVideo() = default;

bool TSyntheticVideo::OpenFirstDevice()
{
    Note("OpenFirstDevice");
    if (setup_.Devices.empty()) {
        SetError("No synthetic camera is set up");
        return false;
    }
    // Closing first stops any stream of the previous device. The new device starts at its default
    // size, with the background marked for redraw.
    CloseDevice();
    device_ = &setup_.Devices.front();
    frameSize_ = device_->Sizes.Default;
    backgroundStale_ = true;
    return true;
}

bool TSyntheticVideo::ListDevices(std::vector<std::string>& names)
{
    Note("ListDevices");
    if (setup_.FailDeviceList) {
        SetError("The synthetic cameras cannot be listed");
        return false;
    }
    // On failure `names` is left untouched; it is cleared only on success.
    names.clear();
    for (const TSyntheticDevice& device : setup_.Devices)
        names.push_back(device.Name);
    return true;
}

bool TSyntheticVideo::OpenDevice(const std::string& name)
{
    Note("OpenDevice " + name);
    const auto found = std::find_if(setup_.Devices.begin(), setup_.Devices.end(),
                                    [&](const TSyntheticDevice& device) { return device.Name == name; });
    if (found == setup_.Devices.end()) {
        SetError("There is no synthetic camera \"" + name + "\"");
        return false;
    }
    if (found->Unavailable) {
        SetError("The synthetic camera \"" + name + "\" cannot be opened");
        return false;
    }
    CloseDevice();
    device_ = &*found;
    frameSize_ = device_->Sizes.Default;
    backgroundStale_ = true;
    return true;
}

void TSyntheticVideo::CloseDevice()
{
    if (!device_)
        return;
    Note("CloseDevice");
    StopStreaming();
    device_ = nullptr;
}

// With no device open, default-constructed sizes are returned.
TVideoSizes TSyntheticVideo::Sizes() const { return device_ ? device_->Sizes : TVideoSizes{}; }

void TSyntheticVideo::SetFrameSize(TSize size)
{
    Note("SetFrameSize " + SizeText(size));
    // Takes effect only at the next StartStreaming.
    frameSize_ = size;
}

void TSyntheticVideo::ReadControl(int property, TVideoAmpRange& record)
{
    // Zeroed first, so a closed device, an out-of-range property or an absent control all read as
    // zeros. Initial reports the default.
    record = {};
    if (!device_ || property < 0 || property >= AMP_COUNT)
        return;
    const TSyntheticControl& control = device_->Controls[std::size_t(property)];
    if (!control.Present)
        return;
    record.Min = control.Min;
    record.Max = control.Max;
    record.Step = control.Step;
    record.Default = control.Default;
    record.Initial = control.Default;
    record.Enabled = control.ReadOnly ? 0 : 1;
    record.HasCurrent = 1;
    record.Current = control.Value;
}

bool TSyntheticVideo::WriteControl(int property, int value, int& current)
{
    Note("WriteControl " + std::to_string(property) + " " + std::to_string(value));
    if (!device_ || property < 0 || property >= AMP_COUNT) {
        SetError("No synthetic camera is open");
        return false;
    }
    TSyntheticControl& control = device_->Controls[std::size_t(property)];
    if (!control.Present || control.ReadOnly) {
        SetError("The synthetic camera cannot set this property");
        return false;
    }
    // Snaps to the nearest step counted from Min, with steps of 0 or less treated as 1. For
    // example, Min 0, Step 10 and value 57 give (57 + 5) / 10 = 6 steps, so 60. The result is
    // capped at Max.
    const int step = std::max(1, control.Step);
    const std::int64_t clamped = std::clamp(value, control.Min, control.Max);
    const std::int64_t steps = (clamped - control.Min + step / 2) / step;
    control.Value = int(std::min<std::int64_t>(control.Min + steps * step, control.Max));
    current = control.Value;
    // The next frame redraws the background with the new setting.
    backgroundStale_ = true;
    return true;
}

bool TSyntheticVideo::StartStreaming()
{
    if (!device_) {
        SetError("No synthetic camera is open");
        return false;
    }
    const TVideoSizes& sizes = device_->Sizes;
    // The requested size is clamped into the device's range, with each bound at least 1.
    TSize size{std::clamp(frameSize_.cx, std::max(1, sizes.Min.cx), std::max(1, sizes.Max.cx)),
               std::clamp(frameSize_.cy, std::max(1, sizes.Min.cy), std::max(1, sizes.Max.cy))};
    // When the device lists granted sizes, the one closest to the unclamped request by summed
    // width and height difference wins, with ties going to the first. A request of 700x500 against
    // 640x480 (distance 80) and 800x600 (distance 200) gets 640x480.
    if (!device_->Granted.empty())
        size = *std::min_element(device_->Granted.begin(), device_->Granted.end(), [this](TSize a, TSize b) {
            const auto distance = [this](TSize s) {
                return std::abs(s.cx - frameSize_.cx) + std::abs(s.cy - frameSize_.cy);
            };
            return distance(a) < distance(b);
        });
    Note("StartStreaming " + SizeText(size));
    // Checked after the size is chosen, so the call log records the size that would have been
    // used.
    if (setup_.FailStartStreaming || device_->Busy) {
        SetError("The synthetic camera cannot start streaming");
        return false;
    }
    // A size change forces a redraw, since reshaping leaves stale pixels in the buffer.
    if (size.cx != background_.Width || size.cy != background_.Height)
        backgroundStale_ = true;
    ShapeFrame(size.cx, size.cy, background_);
    streamSize_ = size;
    // Restarting brings the square back to the left edge.
    frameNumber_ = 0;
    timer_.start();
    return true;
}

void TSyntheticVideo::StopStreaming()
{
    // Does nothing and logs nothing when not streaming, so CloseDevice can call it at any time.
    if (!timer_.isActive())
        return;
    Note("StopStreaming");
    timer_.stop();
}

void TSyntheticVideo::NextFrame()
{
    // Produces nothing until StartStreaming has shaped the background.
    if (!device_ || background_.Empty())
        return;
    // A negative LoseAfterFrames never disconnects, and 0 disconnects on the first tick. The
    // device is dropped directly, so no CloseDevice is logged.
    if (setup_.LoseAfterFrames >= 0 && frameNumber_ >= setup_.LoseAfterFrames) {
        timer_.stop();
        device_ = nullptr;
        SetError("The synthetic camera was disconnected");
        ReportLost();
        return;
    }
    if (backgroundStale_) {
        DrawBackground(device_->Controls, background_);
        backgroundStale_ = false;
    }
    // Copying keeps the square out of the background, so it never leaves a trail.
    frame_ = background_;
    DrawMovingSquare(frameNumber_++, frame_);
    // The view points into frame_, which this object keeps until the next tick overwrites it.
    DeliverFrame({frame_.Pixels.data(), frame_.Pixels.size(), frame_.Width, frame_.Height, frame_.BytesPerLine,
                  frame_.Format});
}

void TSyntheticVideo::WriteGrab(const TVideoFrame& frame, const std::string& path)
{
    Note("WriteGrab " + path);
    // A set GrabError takes precedence over GrabFileBytes; with neither set, the base class writes
    // the grab.
    if (!setup_.GrabError.empty())
        throw FileWriteError(setup_.GrabError);
    if (!setup_.GrabFileBytes.empty()) {
        WriteFileAtomically(path, setup_.GrabFileBytes);
        return;
    }
    TVideoBackend::WriteGrab(frame, path);
}

QVariant TSyntheticVideo::DescribeError(const std::string& text) const
{
    // Returns an int instead of a description, to exercise callers that expect text.
    if (setup_.ErrorNotText)
        return QVariant(int(-1));
    return TVideoBackend::DescribeError(text);
}

} // namespace platform
