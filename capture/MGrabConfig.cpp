/*
 * Runs the video adjustment dialog: four sliders indexed by property (0 brightness, 1 contrast, 2
 * hue, 3 saturation), each with a value label. Prepare loads the control and its range records and
 * sets the sliders while application is held off. After that, a slider move updates its label and
 * queues its property in Pending, and the timer armed by the first queued move applies every
 * queued property to the control. Confirm, Cancel and Default act on the control at once instead
 * of waiting for the timer.
 */
#include "capture/MGrabConfig.h"

#include "platform/gui/Dialogs.h"
#include "platform/videograb/TVideoSampleGrab.h"
#include "settings/MLan.h"

#include <QShowEvent>
#include <QTimer>

TFormGrabConfig* FormGrabConfig = nullptr;

TFormGrabConfig::TFormGrabConfig(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Above the capture window and the main window's tool windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(335, 210);
    Bars = {TBBrightness, TBContrast, TBHue, TBSaturation};
    Values = {LBrightness, LContrast, LHue, LSaturation};
    TimerConfig = new QTimer(this);
    TimerConfig->setObjectName("TimerConfig");
    // The timer is not single-shot, but TimerConfigTimer stops it on its first tick. Because
    // RequestApply starts it only when it is stopped, the delay counts from the first move of a
    // burst, not the last.
    TimerConfig->setInterval(ApplyDelay);
    // Each slider reports to BarChange with its own index, the same index that AmpRanges, Tags and
    // Values use.
    for (int property = 0; property < int(Bars.size()); ++property)
        connect(Bars[property], &QSlider::valueChanged, this, [this, property] { BarChange(property); });
    connect(TimerConfig, &QTimer::timeout, this, &TFormGrabConfig::TimerConfigTimer);
    connect(BBConfirm, &QPushButton::clicked, this, &TFormGrabConfig::BBConfirmClick);
    connect(BBCancel, &QPushButton::clicked, this, &TFormGrabConfig::BBCancelClick);
    connect(BBDefault, &QPushButton::clicked, this, &TFormGrabConfig::BBDefaultClick);
}

void TFormGrabConfig::showEvent(QShowEvent* event)
{
    // Only shows the program asks for are centred; a show the window system sends, such as on
    // restoring from minimized, keeps the window's place.
    if (!event->spontaneous())
        PlaceAtScreenCentre(this);
    QDialog::showEvent(event);
}

void TFormGrabConfig::ApplyLanguage(const MLan& lan)
{
    const auto text = [&lan](int slot) { return QString::fromStdString(lan.Texts[slot]); };
    setWindowTitle(text(221));
    LabelBrightness->setText(text(222));
    LabelContrast->setText(text(223));
    LabelHue->setText(text(224));
    LabelSaturation->setText(text(225));
    BBConfirm->setText(text(156));
    BBCancel->setText(text(157));
    BBDefault->setText(text(159));
}

void TFormGrabConfig::Prepare(TVideoSampleGrab* grabber, const std::array<TVideoAmpRange*, 4>& ranges)
{
    Grabber = grabber;
    AmpRanges = ranges;
    // A burst left over from an earlier opening is dropped together with its timer.
    TimerConfig->stop();
    Pending.clear();
    // Ready stays false while the sliders are set, so the valueChanged that each setValue raises
    // updates the label but queues nothing, and the opening values are not sent back to the
    // control.
    Ready = false;
    for (int property = 0; property < int(AmpRanges.size()); ++property)
        if (AmpRanges[property])
            SetupTrackBar(*AmpRanges[property], property);
    Ready = true;
}

void TFormGrabConfig::SetupTrackBar(const TVideoAmpRange& record, int property)
{
    QSlider* bar = Bars[property];
    // The range is set before the value, so the position is not clamped into the previous record's
    // range.
    bar->setRange(record.Min, record.Max);
    bar->setEnabled(record.Enabled != 0);
    const int position = record.HasCurrent ? record.Current : record.Initial;
    bar->setValue(position);
    // Tags keeps the opening position for Cancel; a property with no record keeps the Tag from an
    // earlier opening.
    Tags[property] = position;
}

void TFormGrabConfig::BarChange(int property)
{
    // The label follows every move, even while Ready is false, so MoveBar and Prepare still update
    // it.
    Values[property]->setText(QString::number(Bars[property]->value()));
    RequestApply(property);
}

void TFormGrabConfig::RequestApply(int property)
{
    if (!Ready)
        return;
    Pending.insert(property);
    // Starting only when idle keeps the first move's deadline, so a drag that keeps moving still
    // gets one apply every 300 ms.
    if (!TimerConfig->isActive())
        TimerConfig->start();
}

void TFormGrabConfig::TimerConfigTimer()
{
    TimerConfig->stop();
    ApplyPending();
}

void TFormGrabConfig::ApplyPending()
{
    // Pending is emptied before anything is applied, so the loop walks a fixed set and Pending
    // gathers only moves for the next burst.
    const std::set<int> properties = std::move(Pending);
    Pending.clear();
    for (const int property : properties) {
        if (Grabber)
            Grabber->SetVideoAmp(property, Bars[property]->value());
        // The slider is then moved to the record's Current without being queued again, so it shows
        // what the record reports after the set.
        ShowDeviceValue(property);
    }
}

int TFormGrabConfig::DeviceValue(int property) const
{
    const TVideoAmpRange* record = AmpRanges[property];
    // With no record, nothing was reported, so Cancel compares the slider itself with its Tag.
    if (!record)
        return Bars[property]->value();
    return record->HasCurrent ? record->Current : record->Initial;
}

void TFormGrabConfig::ShowDeviceValue(int property)
{
    if (AmpRanges[property])
        MoveBar(property, AmpRanges[property]->Current);
}

void TFormGrabConfig::MoveBar(int property, int position)
{
    // Whatever Ready was is restored, so MoveBar can be called whether or not application is on.
    const bool ready = Ready;
    Ready = false;
    Bars[property]->setValue(position);
    Ready = ready;
}

void TFormGrabConfig::BBConfirmClick()
{
    TimerConfig->stop();
    // Moves still waiting for the timer are sent now instead of being dropped with it.
    ApplyPending();
    done(mrOk);
}

void TFormGrabConfig::BBCancelClick()
{
    // A change still waiting is dropped, not applied after the old value.
    TimerConfig->stop();
    Pending.clear();
    // What the device holds decides, not the bar: a bar moved back to its
    // opening value may not have been applied since the device took another.
    for (int property = 0; property < int(Bars.size()); ++property) {
        // Disabled sliders are left untouched.
        if (!Bars[property]->isEnabled())
            continue;
        // Example: opened at 50, moved to 70 and applied, moved back to 50 and cancelled before
        // the timer fired. The slider reads 50 but the record says 70, so 50 is sent.
        if (Grabber && DeviceValue(property) != Tags[property])
            Grabber->SetVideoAmp(property, Tags[property]);
        MoveBar(property, Tags[property]);
    }
    done(mrCancel);
}

void TFormGrabConfig::BBDefaultClick()
{
    for (int property = 0; property < int(Bars.size()); ++property) {
        if (!Bars[property]->isEnabled() || !AmpRanges[property])
            continue;
        const int standard = AmpRanges[property]->Default;
        // A slider already at the default sends nothing.
        if (Bars[property]->value() == standard)
            continue;
        if (Grabber)
            Grabber->SetVideoAmp(property, standard);
        // Removing the property from Pending keeps a waiting timer from sending the slider's old
        // position over the default.
        Pending.erase(property);
        ShowDeviceValue(property);
    }
}
