/*
 * Shared helpers that keep a capture control, its device and frame-size combo boxes, and the
 * text-to-packed-size map of the format list in step. ReadDevices fills the device list and picks
 * the remembered device. ApplySavedFrameSize and BuildFormatList set the frame size and its list.
 * TakePickedDevice, TakePickedFormat and TakeGrantedSize answer later changes made by the operator
 * or by the device. Every change made to a combo box here runs under a QSignalBlocker, so the
 * callers' handlers see only the operator's own picks; the map is keyed by each entry's text, so
 * finding a packed size means searching its values.
 */
#include "capture/GrabChoices.h"

#include "platform/videograb/TVideoSampleGrab.h"
#include "settings/MParam.h"
#include "shapes/MTool.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace capture {

int PackSize(TSize size) { return MTool::PackPoint({size.cx, size.cy}); }

TSize UnpackSize(int packed)
{
    TPoint point;
    MTool::UnpackPoint(packed, point);
    return {point.x, point.y};
}

std::string SizeText(TSize size) { return std::to_string(size.cx) + " x " + std::to_string(size.cy); }

bool ReadDevices(TVideoSampleGrab& grabber, MParam& param, QComboBox& combo, std::vector<std::string>& names,
                 std::string& deviceName, std::string& refused)
{
    // Emptied first, so a name refused by an earlier call is not reported again.
    refused.clear();
    QVariant list;
    if (grabber.GetDeviceNames(list) < 0)
        return false;
    names.clear();
    // Entries that are not strings are skipped.
    for (const QVariant& name : list.toList())
        if (name.typeId() == QMetaType::QString)
            names.push_back(name.toString().toStdString());

    std::string saved;
    param.GetText(OPT_GRAB_DEVICE, saved);
    int selection = 0;
    const QSignalBlocker blocker(combo);
    combo.clear();
    for (const std::string& name : names) {
        combo.addItem(QString::fromStdString(name));
        // Each match moves the selection, so a name listed twice selects its last entry; devices A
        // and B with B remembered give selection 1.
        if (!saved.empty() && saved == name) {
            deviceName = name;
            selection = combo.count() - 1;
        }
    }
    // Guards the empty list: with no devices the count is 0 and nothing is selected.
    if (combo.count() > selection)
        combo.setCurrentIndex(selection);
    // With no remembered device listed, the name shown in the list is taken, which the control
    // starts on.
    if (deviceName.empty() && combo.count() > 0)
        deviceName = combo.currentText().toStdString();
    // The control starts on its first device.
    if (!deviceName.empty() && selection != 0 && grabber.SetDevice(QString::fromStdString(deviceName)) < 0) {
        refused = deviceName;
        combo.setCurrentIndex(0);
        deviceName = combo.currentText().toStdString();
    }
    return true;
}

bool FallBackToFirstDevice(TVideoSampleGrab& grabber, QComboBox& combo, std::string& deviceName, TSize frameSize,
                           QComboBox& formatCombo, std::map<std::string, int>& formats, std::string& refused)
{
    // Nothing to do while a preview runs, or when the first device (index 0) or no device (index
    // -1) is already chosen.
    if (grabber.IsPreviewing() || combo.currentIndex() <= 0)
        return false;
    const std::string remembered = deviceName;
    {
        const QSignalBlocker blocker(combo);
        combo.setCurrentIndex(0);
    }
    // TakePickedDevice compares the first device with deviceName and tries to preview it; on
    // refusal it reselects the remembered device itself.
    if (TakePickedDevice(grabber, combo, deviceName, frameSize, true, formatCombo, formats) != DEVICE_TAKEN)
        return false;
    refused = remembered;
    return true;
}

void ApplySavedFrameSize(TVideoSampleGrab& grabber, MParam& param, TSize& frameSize)
{
    std::int32_t saved = 0;
    param.GetLong(OPT_GRAB_FORMAT, saved);
    // Zero or a negative option means no size was remembered and leaves frameSize as it is.
    if (saved > 0) {
        frameSize = UnpackSize(saved);
        grabber.SetVideoSize(saved);
    }
}

void ClearFormats(QComboBox& combo, std::map<std::string, int>& formats)
{
    formats.clear();
    const QSignalBlocker blocker(combo);
    combo.clear();
}

int TakePickedDevice(TVideoSampleGrab& grabber, QComboBox& devices, std::string& deviceName, TSize frameSize,
                     bool preview, QComboBox& formatCombo, std::map<std::string, int>& formats)
{
    const std::string text = devices.currentText().toStdString();
    // An empty text means an empty list or no selection.
    if (text.empty() || text == deviceName)
        return DEVICE_UNCHANGED;
    // Setting the device stops the preview.
    const bool opened = grabber.SetDevice(QString::fromStdString(text)) >= 0;
    if (opened && (!preview || grabber.StartPreview() >= 0)) {
        deviceName = text;
        ClearFormats(formatCombo, formats);
        return DEVICE_TAKEN;
    }
    // The device in use, which a device that failed to open never left.
    if (opened) {
        // The picked device opened but would not preview, so the control is switched back and
        // given the size in use again when that size is a real one.
        grabber.SetDevice(QString::fromStdString(deviceName));
        if (frameSize.cx > 0 && frameSize.cy > 0)
            grabber.SetVideoSize(PackSize(frameSize));
    }
    // Restarts the preview that the SetDevice calls stopped.
    if (preview)
        grabber.StartPreview();
    const QSignalBlocker blocker(devices);
    // A deviceName that is not listed makes findText answer -1, which leaves the combo with no
    // current item.
    devices.setCurrentIndex(devices.findText(QString::fromStdString(deviceName), Qt::MatchExactly | Qt::MatchCaseSensitive));
    return DEVICE_REFUSED;
}

bool TakeGrantedSize(const TVideoSampleGrab& grabber, QComboBox& combo, std::map<std::string, int>& formats,
                     TSize& frameSize)
{
    const TSize granted = grabber.StreamSize();
    // A size without width or height means the device reported none.
    if (granted.cx < 1 || granted.cy < 1 || granted == frameSize)
        return false;
    frameSize = granted;
    const int packed = PackSize(granted);
    // The granted size is sought among the packed values, so a "(default)" entry of that size
    // matches too.
    const auto listed = std::find_if(formats.begin(), formats.end(),
                                     [packed](const auto& format) { return format.second == packed; });
    const QSignalBlocker blocker(combo);
    if (listed != formats.end()) {
        combo.setCurrentIndex(combo.findText(QString::fromStdString(listed->first), Qt::MatchExactly));
        return true;
    }
    // Not listed: added as a plain entry, e.g. 800 x 600 granted from a list stepping by 160 x
    // 120.
    const std::string text = SizeText(granted);
    formats.emplace(text, packed);
    combo.addItem(QString::fromStdString(text));
    combo.setCurrentIndex(combo.count() - 1);
    return true;
}

int TakePickedFormat(TVideoSampleGrab& grabber, const QComboBox& combo, const std::map<std::string, int>& formats,
                     TSize& frameSize)
{
    const auto format = formats.find(combo.currentText().toStdString());
    // An unknown text, or the size already in use, answers 0.
    if (format == formats.end() || format->second == PackSize(frameSize))
        return 0;
    frameSize = UnpackSize(format->second);
    grabber.SetVideoSize(format->second);
    return format->second;
}

void BuildFormatList(TVideoSampleGrab& grabber, MParam& param, bool useSaved, QComboBox& combo,
                     std::map<std::string, int>& formats, TSize& frameSize)
{
    // One variable takes each packed value in turn; each is unpacked before the next call
    // overwrites it.
    int packed = 0;
    grabber.GetVideoDefault(packed);
    const TSize standard = UnpackSize(packed);
    grabber.GetVideoMin(packed);
    const TSize smallest = UnpackSize(packed);
    grabber.GetVideoMax(packed);
    const TSize largest = UnpackSize(packed);

    frameSize = standard;
    if (useSaved) {
        std::int32_t saved = 0;
        param.GetLong(OPT_GRAB_FORMAT, saved);
        if (saved > 0)
            frameSize = UnpackSize(saved);
    }

    ClearFormats(combo, formats);
    const QSignalBlocker blocker(combo);
    int selection = 0;
    // Each entry equal to frameSize moves the selection, the last match winning; a frameSize
    // matching no entry leaves the first selected while frameSize itself stays.
    const auto add = [&](TSize size, const std::string& text) {
        combo.addItem(QString::fromStdString(text));
        if (size == frameSize)
            selection = combo.count() - 1;
        formats.emplace(text, PackSize(size)); // a text already listed keeps its first size
    };
    // Smallest 160 x 120 and largest 640 x 480 list 160 x 120, 320 x 240 and 480 x 360; the loop
    // stops at 640 x 480 and the line after adds the largest. The steps keep the smallest's
    // proportions even when the largest has others.
    TSize size = smallest;
    if (smallest.cx > 0 && smallest.cy > 0) {
        while (size.cx < largest.cx) {
            add(size, SizeText(size) + (size == standard ? "(default)" : ""));
            size.cx += smallest.cx;
            size.cy += smallest.cy;
        }
    }
    // After the loop size.cx is below largest.cx + smallest.cx, and without a loop it is
    // smallest.cx, so the largest is added whenever its width is positive; it never bears the
    // "(default)" mark.
    if (largest.cx + smallest.cx > size.cx)
        add(largest, SizeText(largest));
    if (combo.count() > selection)
        combo.setCurrentIndex(selection);
}

} // namespace capture
