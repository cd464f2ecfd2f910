/*
 * Implements the V4L2 capture backend, with every system call made through io_. Scan lists the
 * nodes that can both capture and stream and gives each a name unique within that scan;
 * OpenFirstDevice, ListDevices and OpenDevice all rescan first, and opening goes through OpenNode,
 * which also reads the device's sizes. StartStreaming chooses YUYV or RGB24, maps and queues the
 * driver's buffers, turns streaming on and installs a socket notifier. After that, ReadFrame
 * dequeues, delivers and requeues one buffer each time the notifier fires. A lost device has its
 * descriptor closed but keeps device_, so a later StartStreaming can reopen it.
 */
#include "platform/videograb/TV4l2Video.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace platform {

namespace {

// Indexed by amplifier property number; kControlNames holds the same order for error texts.
constexpr std::array<std::uint32_t, AMP_COUNT> kControlIds{V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_HUE,
                                                           V4L2_CID_SATURATION};
constexpr std::array<const char*, AMP_COUNT> kControlNames{"brightness", "contrast", "hue", "saturation"};

// A driver that never ends its size list is not followed past this.
constexpr std::uint32_t kMostFrameSizes = 1000;

// What the node can do itself (its own capabilities, where the driver says).
std::uint32_t NodeCaps(const v4l2_capability& cap)
{
    // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, while capabilities
    // describes the whole device, so a camera's metadata node would otherwise look like a capture
    // node.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

std::string CardName(const v4l2_capability& cap)
{
    // card is a fixed-size array that need not end in a NUL, so strnlen bounds the length by the
    // array's size; trailing spaces and newlines are then trimmed.
    const auto* card = reinterpret_cast<const char*>(cap.card);
    std::string name(card, strnlen(card, sizeof(cap.card)));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\n'))
        name.pop_back();
    return name;
}

// Clamped so that packing height * 10000 + width stays unambiguous: a driver's 12000 becomes 9999.
int SideOf(std::uint32_t value) { return int(std::min<std::uint32_t>(value, TV4l2Video::kLargestSide)); }

// Multiplied in 64 bits so the product of two large sides cannot overflow int.
std::int64_t Area(TSize size) { return std::int64_t(size.cx) * size.cy; }

// The size a format request asks for: at least one pixel each way.
TSize FormatSize(TSize size) { return {std::max(size.cx, 1), std::max(size.cy, 1)}; }

v4l2_format FormatOf(TSize size, std::uint32_t pixelFormat)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = std::uint32_t(FormatSize(size).cx);
    format.fmt.pix.height = std::uint32_t(FormatSize(size).cy);
    format.fmt.pix.pixelformat = pixelFormat;
    // V4L2_FIELD_ANY leaves the interlacing choice to the driver.
    format.fmt.pix.field = V4L2_FIELD_ANY;
    return format;
}

} // namespace

TV4l2Video::TV4l2Video(std::shared_ptr<TV4l2Io> io)
    : io_(std::move(io))
{
}

TV4l2Video::~TV4l2Video() { CloseDevice(); }

bool TV4l2Video::Fail(const std::string& what)
{
    const int error = errno;
    SetError(what + ": " + std::strerror(error));
    return false;
}

bool TV4l2Video::Scan(std::vector<TNode>& nodes)
{
    std::vector<std::string> paths;
    if (!io_->ListNodes(paths))
        return Fail("The video devices cannot be listed");
    // Cleared only after listing succeeds, so a failed listing leaves the caller's vector as it
    // was; nodes that cannot be opened or queried are skipped without an error.
    nodes.clear();
    std::set<std::string> taken;
    for (const std::string& path : paths) {
        const int fd = io_->Open(path);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        const bool queried = io_->Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
        io_->Close(fd);
        // Metadata and output nodes of a camera share its name but give no picture.
        const std::uint32_t caps = queried ? NodeCaps(cap) : 0;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            continue;
        const std::string card = CardName(cap).empty() ? path : CardName(cap);
        std::string name = card;
        // Repeated card names are numbered from 2: three nodes reporting "USB Camera" become "USB
        // Camera", "USB Camera (2)" and "USB Camera (3)", in listing order. A node with an empty
        // card name is named by its path.
        for (int number = 2; taken.count(name); ++number)
            name = card + " (" + std::to_string(number) + ")";
        taken.insert(name);
        nodes.push_back({name, path});
    }
    return true;
}

bool TV4l2Video::OpenFirstDevice()
{
    std::vector<TNode> nodes;
    if (!Scan(nodes))
        return false;
    if (nodes.empty()) {
        SetError("No capture device found");
        return false;
    }
    // The first capture node in the order io_->ListNodes gave.
    return OpenNode(nodes.front());
}

bool TV4l2Video::ListDevices(std::vector<std::string>& names)
{
    std::vector<TNode> nodes;
    if (!Scan(nodes))
        return false;
    names.clear();
    for (const TNode& node : nodes)
        names.push_back(node.Name);
    return true;
}

bool TV4l2Video::OpenDevice(const std::string& name)
{
    std::vector<TNode> nodes;
    if (!Scan(nodes))
        return false;
    // Matched exactly against names from this fresh scan, so a numbered name follows the current
    // listing order.
    const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const TNode& node) { return node.Name == name; });
    if (found == nodes.end()) {
        SetError("There is no capture device \"" + name + "\"");
        return false;
    }
    return OpenNode(*found);
}

bool TV4l2Video::OpenNode(const TNode& node)
{
    // Opened before the device in use is let go, which stays open when this
    // one cannot be opened.
    const int fd = io_->Open(node.Path);
    if (fd < 0)
        return Fail("Cannot open " + node.Path);
    CloseDevice();
    fd_ = fd;
    device_ = node;
    ReadSizes();
    // Each open, including a reopen by StartStreaming, resets the requested size to the device's
    // default.
    frameSize_ = sizes_.Default;
    return true;
}

void TV4l2Video::ReadSizes()
{
    TSize current;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // When G_FMT fails, current stays 0 x 0.
    if (io_->Ioctl(fd_, VIDIOC_G_FMT, &format) == 0)
        current = {SideOf(format.fmt.pix.width), SideOf(format.fmt.pix.height)};

    sizes_ = {current, current, current};
    v4l2_frmsizeenum size{};
    // Sizes are enumerated for RGB24, the format StartStreaming falls back to.
    size.pixel_format = V4L2_PIX_FMT_RGB24;
    if (io_->Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            std::vector<TSize> sizes;
            do
                sizes.push_back({SideOf(size.discrete.width), SideOf(size.discrete.height)});
            // Stops at the first failing index, after kMostFrameSizes entries, or when an entry
            // stops being discrete.
            while (++size.index < kMostFrameSizes && io_->Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0
                   && size.type == V4L2_FRMSIZE_TYPE_DISCRETE);
            const auto byArea = [](TSize a, TSize b) { return Area(a) < Area(b); };
            // Chosen by area: {640x480, 160x120, 1280x960} gives Min 160x120 and Max 1280x960. If
            // enumeration fails, Min and Max stay at the current size.
            sizes_.Min = *std::min_element(sizes.begin(), sizes.end(), byArea);
            sizes_.Max = *std::max_element(sizes.begin(), sizes.end(), byArea);
        } else {
            // Covers both stepwise and continuous sizes; the step itself is not kept.
            sizes_.Min = {SideOf(size.stepwise.min_width), SideOf(size.stepwise.min_height)};
            sizes_.Max = {SideOf(size.stepwise.max_width), SideOf(size.stepwise.max_height)};
        }
    }
    // When G_FMT failed, Max stands in as the default; if enumeration failed too, all three sizes
    // stay 0 x 0.
    if (Area(sizes_.Default) == 0)
        sizes_.Default = sizes_.Max;
}

void TV4l2Video::CloseDevice()
{
    if (fd_ < 0)
        return;
    // device_ is not cleared here, so a StartStreaming after CloseDevice reopens the same node.
    StopStreaming();
    io_->Close(fd_);
    fd_ = -1;
}

void TV4l2Video::ReadControl(int property, TVideoAmpRange& record)
{
    // Reset first, so every early return leaves a zeroed, disabled record; only integer controls
    // are read.
    record = {};
    if (fd_ < 0 || property < 0 || property >= AMP_COUNT)
        return;
    v4l2_queryctrl query{};
    query.id = kControlIds[std::size_t(property)];
    if (io_->Ioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0 || query.type != V4L2_CTRL_TYPE_INTEGER)
        return;
    record.Min = query.minimum;
    record.Max = query.maximum;
    record.Step = query.step;
    record.Default = query.default_value;
    record.Initial = query.default_value;
    // A disabled or read-only control is reported but not enabled.
    record.Enabled = (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) ? 0 : 1;
    v4l2_control control{};
    control.id = query.id;
    if (io_->Ioctl(fd_, VIDIOC_G_CTRL, &control) == 0) {
        record.HasCurrent = 1;
        record.Current = control.value;
    }
}

bool TV4l2Video::WriteControl(int property, int value, int& current)
{
    if (property < 0 || property >= AMP_COUNT) {
        SetError("There is no video property " + std::to_string(property));
        return false;
    }
    if (fd_ < 0) {
        SetError("No capture device is open");
        return false;
    }
    v4l2_control control{};
    control.id = kControlIds[std::size_t(property)];
    control.value = value;
    if (io_->Ioctl(fd_, VIDIOC_S_CTRL, &control) != 0)
        return Fail(std::string("Cannot set the ") + kControlNames[std::size_t(property)]);
    // The driver may have rounded or clamped the value: read what it took.
    current = io_->Ioctl(fd_, VIDIOC_G_CTRL, &control) == 0 ? control.value : value;
    return true;
}

bool TV4l2Video::StartStreaming()
{
    // A running stream is kept as it is, so a new SetFrameSize only applies after StopStreaming.
    if (streaming_)
        return true;
    if (fd_ < 0) {
        // The device went away while streaming: it may be back.
        if (device_.Path.empty() || !OpenNode(device_)) {
            // When OpenNode fails, its Fail has already set the error text.
            if (device_.Path.empty())
                SetError("No capture device is open");
            return false;
        }
    }
    // YUYV is taken as the camera sends it when it has the size asked for
    // in YUYV; any other camera format comes through libv4l2 as RGB24.
    v4l2_format format = FormatOf(frameSize_, V4L2_PIX_FMT_YUYV);
    // TRY_FMT leaves the device unchanged. Asking 800x600 of a camera whose YUYV only reaches
    // 640x480 returns 640x480 here, so RGB24 is requested instead.
    const bool yuyv = io_->Ioctl(fd_, VIDIOC_TRY_FMT, &format) == 0 && format.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV
                      && TSize{int(format.fmt.pix.width), int(format.fmt.pix.height)} == FormatSize(frameSize_);
    const std::uint32_t pixelFormat = yuyv ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_RGB24;
    format = FormatOf(frameSize_, pixelFormat);
    // S_FMT may still adjust the size; the granted one is checked below and becomes streamSize_.
    if (io_->Ioctl(fd_, VIDIOC_S_FMT, &format) != 0)
        return Fail("Cannot set the frame size");
    if (format.fmt.pix.pixelformat != pixelFormat) {
        SetError("The capture device cannot deliver its frames as YUYV or RGB");
        return false;
    }
    if (format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.width > std::uint32_t(kLargestSide)
        || format.fmt.pix.height > std::uint32_t(kLargestSide)) {
        SetError("The capture device gave a frame size that cannot be used");
        return false;
    }
    streamFormat_ = yuyv ? TPixelFormat::Yuyv : TPixelFormat::Rgb24;
    streamSize_ = {int(format.fmt.pix.width), int(format.fmt.pix.height)};
    // At least the tight row length, which replaces a zero bytesperline and keeps a padded one.
    bytesPerLine_ = int(std::max<std::int64_t>(format.fmt.pix.bytesperline, RowBytes(streamFormat_, streamSize_.cx)));

    v4l2_requestbuffers request{};
    // The driver may grant a different count; the loop below uses the count it returned.
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (io_->Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0)
        return Fail("Cannot get capture buffers");
    if (request.count == 0) {
        SetError("The capture device gave no buffers");
        return false;
    }
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (io_->Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) {
            Fail("Cannot query a capture buffer");
            FreeBuffers();
            return false;
        }
        void* start = io_->Map(fd_, buffer.length, buffer.m.offset);
        if (!start) {
            Fail("Cannot map a capture buffer");
            FreeBuffers();
            return false;
        }
        // Recorded before queuing, so FreeBuffers also unmaps a buffer whose QBUF fails.
        buffers_.push_back({start, buffer.length});
        if (io_->Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
            Fail("Cannot queue a capture buffer");
            FreeBuffers();
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_->Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
        Fail("Cannot start streaming");
        FreeBuffers();
        return false;
    }
    // Set only once STREAMON succeeds; the notifier then calls ReadFrame from the event loop
    // whenever the descriptor is readable.
    streaming_ = true;
    badFrames_ = 0;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadFrame(); });
    return true;
}

void TV4l2Video::StopStreaming()
{
    if (!streaming_)
        return;
    // Removed first, so no ReadFrame runs against buffers about to be unmapped.
    notifier_.reset();
    streaming_ = false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The result is ignored because the device may already be gone.
    io_->Ioctl(fd_, VIDIOC_STREAMOFF, &type);
    FreeBuffers();
}

void TV4l2Video::FreeBuffers()
{
    for (const TBuffer& buffer : buffers_)
        io_->Unmap(buffer.Start, buffer.Length);
    buffers_.clear();
    // Giving the buffers back lets another program (or the other capture
    // window) stream from the device.
    v4l2_requestbuffers request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // A request with a count of zero releases the driver's buffers; it follows the unmapping.
    io_->Ioctl(fd_, VIDIOC_REQBUFS, &request);
}

void TV4l2Video::ReadFrame()
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (io_->Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
        const int error = errno;
        // Nothing is ready yet, so the next notification tries again.
        if (error == EAGAIN)
            return;
        // EIO is a bad frame (a glitch in the signal, a frame libv4l2 could
        // not convert): the stream goes on unless nothing but bad frames come.
        if (error == EIO && ++badFrames_ < kMostBadFrames)
            return;
        LoseDevice(std::string("The capture device stopped: ") + std::strerror(error));
        return;
    }
    badFrames_ = 0;
    // A buffer with an out-of-range index or the error flag is requeued without being delivered.
    if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
        const TBuffer& mapped = buffers_[buffer.index];
        // A bytesused of 0 is taken as the whole buffer, and any value is capped at the mapped
        // length.
        const std::size_t used = buffer.bytesused ? std::min<std::size_t>(buffer.bytesused, mapped.Length) : mapped.Length;
        DeliverFrame({static_cast<const std::uint8_t*>(mapped.Start), used, streamSize_.cx, streamSize_.cy,
                      bytesPerLine_, streamFormat_});
        // The sink may have stopped streaming, which frees the buffers, so the buffer must not be
        // requeued.
        if (!streaming_)
            return;
    }
    if (io_->Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
        const int error = errno;
        LoseDevice(std::string("The capture device stopped: ") + std::strerror(error));
    }
}

void TV4l2Video::LoseDevice(const std::string& why)
{
    // device_ is kept so StartStreaming can reopen the node; the error is set before ReportLost so
    // the lost sink can read Error().
    StopStreaming();
    io_->Close(fd_);
    fd_ = -1;
    SetError(why);
    ReportLost();
}

} // namespace platform

