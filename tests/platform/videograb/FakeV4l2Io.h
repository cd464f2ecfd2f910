// A V4L2 camera made of code behind the backend's system-call seam: device
// nodes with their capabilities, frame sizes, controls, a stream of
// memory-mapped buffers whose readiness shows on a real file descriptor (an
// eventfd, so the socket notifier works as with a device), and unplugging.
#pragma once

#include "platform/videograb/TV4l2Io.h"

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

// Tests set the public fields of the first group to shape the camera before the backend calls it,
// and read the second group afterwards. Each Open hands out a nonblocking semaphore eventfd. Every
// Signal adds one to the stream descriptor's counter, and every DQBUF reads one back, so each
// finished frame accounts for exactly one readable event.
class FakeV4l2Io : public platform::TV4l2Io {
public:
    // A device node as ListNodes and QUERYCAP report it.
    struct Node {
        std::string Path;
        std::string Card;
        std::uint32_t Caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        // When set, every Open of this node fails with ENOENT.
        bool OpenFails = false;
        int OpensLeft = -1; // opens that succeed before the next fail; -1 for no end
    };
    // A driver control served by QUERYCTRL, G_CTRL and S_CTRL, looked up by control id in
    // Controls. ReadFails affects only G_CTRL: the control is still listed and can still be set.
    struct Control {
        std::int32_t Min = 0;
        std::int32_t Max = 255;
        std::int32_t Step = 1;
        std::int32_t Default = 128;
        std::int32_t Value = 128;
        std::uint32_t Flags = 0;
        std::uint32_t Type = V4L2_CTRL_TYPE_INTEGER;
        bool ReadFails = false;
    };

    // ---- The camera ----
    std::vector<Node> Nodes{{"/dev/video0", "Fake Camera"}};
    // ListNodes returns false and leaves the caller's vector as it was.
    bool ListFails = false;
    // What G_FMT reports, always as YUYV; a width of 0 stands for a camera without a current size.
    std::uint32_t CurrentWidth = 640;
    std::uint32_t CurrentHeight = 480;
    std::vector<v4l2_frmsizeenum> FrameSizes; // empty: the enumeration fails
    std::map<std::uint32_t, Control> Controls;
    std::uint32_t GrantedFormat = V4L2_PIX_FMT_RGB24; // what the camera gives for anything but YUYV
    std::vector<std::pair<std::uint32_t, std::uint32_t>> YuyvSizes; // the sizes it sends natively as YUYV
    std::uint32_t PaddingPerLine = 0; // bytes the driver adds after each row
    // The most buffers REQBUFS hands out, whatever count is asked.
    std::uint32_t BufferCount = 4;
    int BadFrames = 0; // frames that are dequeued as EIO

    // ---- What happened ----
    std::vector<unsigned long> Requests; // every ioctl request, in order
    // Descriptors from Open that are not yet closed; the destructor closes any that are left.
    std::set<int> OpenFds;
    // Set by STREAMON and reset when that descriptor is closed; Signal writes only here.
    int StreamFd = -1;
    bool Streaming = false;
    std::size_t Mapped = 0; // buffers mapped and not unmapped
    // A copy of the S_FMT argument taken before Grant changes it, so it holds what the backend
    // asked for rather than what it got.
    v4l2_format LastFormat{};

    ~FakeV4l2Io() override
    {
        for (const int fd : OpenFds)
            ::close(fd);
    }

    static v4l2_frmsizeenum Discrete(std::uint32_t width, std::uint32_t height)
    {
        v4l2_frmsizeenum size{};
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete = {width, height};
        return size;
    }
    // Steps of 8 in both directions; passing V4L2_FRMSIZE_TYPE_CONTINUOUS reuses the same layout
    // for a continuous range.
    static v4l2_frmsizeenum Stepwise(std::uint32_t minWidth, std::uint32_t minHeight, std::uint32_t maxWidth,
                                     std::uint32_t maxHeight, std::uint32_t type = V4L2_FRMSIZE_TYPE_STEPWISE)
    {
        v4l2_frmsizeenum size{};
        size.type = type;
        size.stepwise = {minWidth, maxWidth, 8, minHeight, maxHeight, 8};
        return size;
    }

    // Fills the next queued buffer with `value` in every byte and makes the
    // device readable. False when no buffer is queued.
    bool PushFrame(std::uint8_t value)
    {
        if (!Streaming || Queued.empty())
            return false;
        const std::uint32_t index = Queued.front();
        Queued.pop_front();
        // The frame is written into Buffers, the memory the backend maps, so the backend sees it
        // through its mapping.
        std::memset(Buffers[index].data(), value, Buffers[index].size());
        Done.push_back(index);
        Signal();
        return true;
    }
    // The camera is pulled out: every later call on it fails with ENODEV,
    // and the stream's descriptor becomes readable so the backend notices.
    void Unplug()
    {
        // QUERYCAP still answers afterwards, but Open fails with ENOENT and every other ioctl with
        // ENODEV until the object is replaced.
        Unplugged = true;
        Signal();
    }
    bool Has(unsigned long request) const
    {
        return std::find(Requests.begin(), Requests.end(), request) != Requests.end();
    }

    // ---- The seam ----
    bool ListNodes(std::vector<std::string>& nodes) override
    {
        if (ListFails)
            return false;
        // The output is cleared only on success.
        nodes.clear();
        for (const Node& node : Nodes)
            nodes.push_back(node.Path);
        return true;
    }

    int Open(const std::string& path) override
    {
        const auto node = FindNode(path);
        if (node == Nodes.end() || node->OpenFails || node->OpensLeft == 0 || Unplugged) {
            errno = ENOENT;
            return -1;
        }
        // A count of -1 never decreases; a positive count runs down to 0, and from then on every
        // open of the node fails.
        if (node->OpensLeft > 0)
            --node->OpensLeft;
        // Semaphore mode makes each read take one from the counter instead of emptying it;
        // nonblocking mode makes a read with nothing pending fail at once.
        const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
        OpenFds.insert(fd);
        // Remembers the node behind each descriptor for QUERYCAP.
        FdNodes[fd] = path;
        return fd;
    }

    int Close(int fd) override
    {
        // An unknown descriptor fails with EBADF and is not passed to close.
        if (!OpenFds.erase(fd)) {
            errno = EBADF;
            return -1;
        }
        if (fd == StreamFd)
            StreamFd = -1;
        return ::close(fd);
    }

    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        // Every request is recorded, those that fail included, so Has can tell what the backend
        // tried.
        Requests.push_back(request);
        if (!OpenFds.count(fd))
            return Fail(EBADF);
        // QUERYCAP is answered before the Unplugged check, so listing still sees a pulled camera's
        // capabilities.
        if (request == VIDIOC_QUERYCAP) {
            auto* cap = static_cast<v4l2_capability*>(argument);
            *cap = {};
            const Node& node = *FindNode(FdNodes[fd]);
            std::strncpy(reinterpret_cast<char*>(cap->card), node.Card.c_str(), sizeof(cap->card));
            // V4L2_CAP_DEVICE_CAPS in capabilities says that device_caps is filled in.
            cap->capabilities = node.Caps | V4L2_CAP_DEVICE_CAPS;
            cap->device_caps = node.Caps;
            return 0;
        }
        if (Unplugged)
            return Fail(ENODEV);
        switch (request) {
        // Only the current size is reported; the format is always YUYV.
        case VIDIOC_G_FMT: {
            auto* format = static_cast<v4l2_format*>(argument);
            format->fmt.pix.width = CurrentWidth;
            format->fmt.pix.height = CurrentHeight;
            format->fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* size = static_cast<v4l2_frmsizeenum*>(argument);
            // Only RGB24 is enumerated. An index past the end fails with EINVAL, which ends the
            // enumeration, and an empty list fails at index 0.
            if (size->pixel_format != V4L2_PIX_FMT_RGB24 || size->index >= FrameSizes.size())
                return Fail(EINVAL);
            const std::uint32_t index = size->index;
            *size = FrameSizes[index];
            // The index and pixel format are restored after the copy, because the entries made by
            // Discrete and Stepwise leave them zero.
            size->index = index;
            size->pixel_format = V4L2_PIX_FMT_RGB24;
            return 0;
        }
        case VIDIOC_QUERYCTRL: {
            auto* query = static_cast<v4l2_queryctrl*>(argument);
            const auto control = Controls.find(query->id);
            if (control == Controls.end())
                return Fail(EINVAL);
            query->type = control->second.Type;
            query->minimum = control->second.Min;
            query->maximum = control->second.Max;
            query->step = control->second.Step;
            query->default_value = control->second.Default;
            query->flags = control->second.Flags;
            return 0;
        }
        case VIDIOC_G_CTRL: {
            auto* value = static_cast<v4l2_control*>(argument);
            const auto control = Controls.find(value->id);
            if (control == Controls.end() || control->second.ReadFails)
                return Fail(EINVAL);
            value->value = control->second.Value;
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto* value = static_cast<v4l2_control*>(argument);
            const auto control = Controls.find(value->id);
            if (control == Controls.end())
                return Fail(EINVAL);
            // With Min 0 and Step 5, a request of 73 stores 0 + 73 / 5 * 5 = 70. Integer division
            // rounds down toward the minimum, and a value outside Min..Max fails with ERANGE
            // without changing anything.
            Control& c = control->second;
            if (value->value < c.Min || value->value > c.Max)
                return Fail(ERANGE);
            // This driver keeps only multiples of the step from the minimum.
            c.Value = c.Min + (value->value - c.Min) / c.Step * c.Step;
            return 0;
        }
        // TRY_FMT adjusts the argument exactly as S_FMT would, but keeps no state.
        case VIDIOC_TRY_FMT:
            Grant(*static_cast<v4l2_format*>(argument));
            return 0;
        case VIDIOC_S_FMT: {
            // While buffers are allocated, the format is refused with EBUSY; REQBUFS with a count
            // of 0 has to come first.
            if (!BufferStorage.empty())
                return Fail(EBUSY);
            auto* format = static_cast<v4l2_format*>(argument);
            LastFormat = *format;
            Grant(*format);
            // The granted size and line length size the buffers of the next REQBUFS.
            Width = format->fmt.pix.width;
            Height = format->fmt.pix.height;
            BytesPerLine = format->fmt.pix.bytesperline;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* request = static_cast<v4l2_requestbuffers*>(argument);
            // A count of 0 frees BufferStorage but leaves Buffers alone, so memory still mapped
            // stays valid until it is unmapped.
            if (request->count == 0) {
                BufferStorage.clear();
                return 0;
            }
            // New buffers are refused while any old one is still mapped.
            if (Mapped)
                return Fail(EBUSY);
            // The count is lowered to BufferCount and written back, as a driver does.
            request->count = std::min(request->count, BufferCount);
            // Each buffer holds BytesPerLine times Height bytes; for 1280 x 960 RGB with 8 bytes
            // of padding that is 3848 * 960 = 3,694,080.
            BufferStorage.assign(request->count, std::vector<std::uint8_t>(std::size_t(BytesPerLine) * Height));
            Buffers = BufferStorage;
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (buffer->index >= BufferStorage.size())
                return Fail(EINVAL);
            buffer->length = std::uint32_t(BufferStorage[buffer->index].size());
            // Buffer i lives at offset i times kOffsetStep; Map divides the offset back to the
            // index.
            buffer->m.offset = buffer->index * kOffsetStep;
            return 0;
        }
        case VIDIOC_QBUF: {
            const auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (buffer->index >= BufferStorage.size())
                return Fail(EINVAL);
            // A buffer index handed back joins the queue that PushFrame fills from.
            Queued.push_back(buffer->index);
            return 0;
        }
        case VIDIOC_DQBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            std::uint64_t count = 0;
            // The read takes one from the counter. With nothing signalled, or no filled buffer,
            // the call fails with EAGAIN, as a nonblocking device does.
            if (::read(fd, &count, sizeof count) != sizeof count || Done.empty())
                return Fail(EAGAIN);
            if (BadFrames > 0) {
                --BadFrames;
                Queued.push_back(Done.front()); // the driver takes a bad buffer back itself
                Done.pop_front();
                return Fail(EIO);
            }
            buffer->index = Done.front();
            Done.pop_front();
            // A good frame always reports the whole buffer as used.
            buffer->bytesused = std::uint32_t(Buffers[buffer->index].size());
            buffer->flags = 0;
            return 0;
        }
        case VIDIOC_STREAMON:
            Streaming = true;
            StreamFd = fd;
            return 0;
        case VIDIOC_STREAMOFF:
            Streaming = false;
            // Queued and filled indices are dropped, so PushFrame fails until buffers are queued
            // again.
            Queued.clear();
            Done.clear();
            return 0;
        default:
            // Any request not handled here fails with ENOTTY.
            return Fail(ENOTTY);
        }
    }

    void* Map(int fd, std::size_t length, std::int64_t offset) override
    {
        const std::size_t index = std::size_t(offset) / kOffsetStep;
        // The descriptor must be open, the offset must name an existing buffer, and the length may
        // not exceed that buffer's size.
        if (!OpenFds.count(fd) || index >= Buffers.size() || length > Buffers[index].size()) {
            errno = EINVAL;
            return nullptr;
        }
        ++Mapped;
        // The pointer points into Buffers and stays valid until the next REQBUFS with a nonzero
        // count reassigns it.
        return Buffers[index].data();
    }

    int Unmap(void*, std::size_t) override
    {
        // Only the count changes; the pointer and length are not looked at.
        --Mapped;
        return 0;
    }

    // The granted size and line length from the last S_FMT.
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t BytesPerLine = 0;

private:
    // 1 MiB apart, so each buffer's offset is distinct.
    static constexpr std::size_t kOffsetStep = 1 << 20;

    std::vector<Node>::iterator FindNode(const std::string& path)
    {
        return std::find_if(Nodes.begin(), Nodes.end(), [&](const Node& node) { return node.Path == path; });
    }
    static int Fail(int error)
    {
        errno = error;
        return -1;
    }
    // Without a streaming descriptor nothing is written; the result of the write is ignored.
    void Signal() const
    {
        if (StreamFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(StreamFd, &one, sizeof one);
        }
    }

    // What the driver makes of a format request: YUYV at a size it has in
    // YUYV (the nearest: the first), else its other format at the nearest
    // size it has, here at most 1280 x 960.
    void Grant(v4l2_format& format) const
    {
        v4l2_pix_format& pix = format.fmt.pix;
        const std::pair size{pix.width, pix.height};
        // A YUYV request falls through to the else branch when YuyvSizes is empty, so it gets
        // GrantedFormat too.
        if (pix.pixelformat == V4L2_PIX_FMT_YUYV && !YuyvSizes.empty()) {
            const bool listed = std::find(YuyvSizes.begin(), YuyvSizes.end(), size) != YuyvSizes.end();
            std::tie(pix.width, pix.height) = listed ? size : YuyvSizes.front();
            // Two bytes per pixel plus the padding.
            pix.bytesperline = pix.width * 2 + PaddingPerLine;
        } else {
            // Any other request is answered in GrantedFormat, at a size capped side by side: 1600
            // x 1200 becomes 1280 x 960, with 1280 * 3 + PaddingPerLine bytes per line.
            pix.pixelformat = GrantedFormat;
            pix.width = std::min<std::uint32_t>(pix.width, 1280);
            pix.height = std::min<std::uint32_t>(pix.height, 960);
            pix.bytesperline = pix.width * 3 + PaddingPerLine;
        }
        pix.sizeimage = pix.bytesperline * pix.height;
    }

    // Set only by Unplug; a freshly assigned object starts plugged in.
    bool Unplugged = false;
    std::map<int, std::string> FdNodes;
    // The driver's buffers: BufferStorage is what REQBUFS allocated, Buffers
    // the memory the backend maps (kept after REQBUFS 0 until unmapped).
    std::vector<std::vector<std::uint8_t>> BufferStorage;
    std::vector<std::vector<std::uint8_t>> Buffers;
    // Buffers the backend queued and that wait to be filled by PushFrame.
    std::deque<std::uint32_t> Queued;
    // Filled buffers that wait for DQBUF.
    std::deque<std::uint32_t> Done;
};
