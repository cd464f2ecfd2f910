/*
 * Runs the live compare window: the capture control's live picture sits beside a still picture on
 * the right, which is opened from a file or grabbed. The first show the program asks for
 * initializes the control, reads the devices, applies the saved frame size and builds the format
 * list through the capture helpers; later shows only restart the preview. SetState starts or stops
 * the preview and enables or disables the device and format lists with it. Each device or format
 * choice feeds the granted frame size back into the layout. Grab events from the control go on to
 * the capture window, and every way of closing stops the preview.
 */
#include "capture/MSplitLive.h"

#include "capture/CompareSides.h"
#include "capture/GrabChoices.h"
#include "capture/MGrab.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ImageFileDialog.h"
#include "platform/videograb/TVideoSampleGrab.h"
#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MTool.h"

#include <QCoreApplication>
#include <QIcon>
#include <QShowEvent>
#include <QScrollBar>

TFormSplitLive* FormSplitLive = nullptr;

TFormSplitLive::TFormSplitLive(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Above the main window's tool windows, which stay on top.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    capture::WhiteBackground(ScrollBoxLeft);
    capture::WhiteBackground(ScrollBoxRight);
    PanelMain->installEventFilter(this);
    // activated fires only on a choice the user makes, not when the helpers refill or reselect the
    // lists in code.
    connect(ComboBoxDevices, &QComboBox::activated, this, &TFormSplitLive::ComboBoxDevicesChange);
    connect(ComboBoxFormats, &QComboBox::activated, this, &TFormSplitLive::ComboBoxFormatsChange);
    connect(SBOpenRight, &QToolButton::clicked, this, &TFormSplitLive::SBOpenRightClick);
    connect(SBGrabRight, &QToolButton::clicked, this, &TFormSplitLive::SBGrabRightClick);
    connect(Grabber, &TVideoSampleGrab::OnSampleGrabbed, this, &TFormSplitLive::GrabberSampleGrabbed);
    Tool = MTool::GetInstance();
    Param = MParam::GetInstance();
}

void TFormSplitLive::showEvent(QShowEvent* event)
{
    // Made when first needed, not while the program starts.
    if (!OpenDialogImage) {
        OpenDialogImage = MakeImageFileDialog(this, "OpenDialogImage", QFileDialog::AcceptOpen, "Images");
        SBGrabRight->setIcon(QIcon(QStringLiteral(":/icons/grab.svg")));
        SBOpenRight->setIcon(QIcon(QStringLiteral(":/icons/open.svg")));
    }
    if (!event->spontaneous())
        PlaceAtScreenCentre(this);
    QDialog::showEvent(event);
    // FormShow runs after the base handler, so the preview starts in a window that is already
    // shown and centred.
    if (!event->spontaneous())
        FormShow();
}

void TFormSplitLive::FormShow()
{
    const MLan* lan = MLan::GetInstance();
    const auto text = [lan](int slot) { return QString::fromStdString(lan->Texts[slot]); };
    setWindowTitle(text(249));
    LabelDevice->setText(text(208));
    LabelFormat->setText(text(209));
    SBGrabRight->setToolTip(text(271));
    SBOpenRight->setToolTip(text(273));

    // Later shows reuse the lists and only restart the preview.
    if (Initialized) {
        SetState(SPLIT_LIVE_STATE_PREVIEW);
        return;
    }
    // A negative result leaves Initialized false, so the next show tries again.
    if (Grabber->Initialize() < 0) {
        SetState(SPLIT_LIVE_STATE_IDLE);
        return;
    }
    // A control that cannot list its devices is of no use; the next show
    // tries again.
    std::string refused;
    if (!capture::ReadDevices(*Grabber, *Param, *ComboBoxDevices, DeviceNames, DeviceName, refused)) {
        SetState(SPLIT_LIVE_STATE_IDLE);
        return;
    }
    capture::ApplySavedFrameSize(*Grabber, *Param, FrameSize);
    SetState(SPLIT_LIVE_STATE_PREVIEW);
    // When the helper reports a change of device, the preview is started again for the device now
    // in use.
    if (capture::FallBackToFirstDevice(*Grabber, *ComboBoxDevices, DeviceName, FrameSize, *ComboBoxFormats,
                                        Formats, refused))
        SetState(SPLIT_LIVE_STATE_PREVIEW);
    // true asks for the saved format; a device picked later rebuilds the list with false.
    BuildFormatList(true);
    Initialized = true;
    // The preview was laid out before the list gave the frame size.
    FollowGrantedSize();
    LayoutView();
    // The error waits until the window is laid out, and it names the device that was refused.
    if (!refused.empty())
        ShowError(this, QString::fromStdString(MLan::GetInstance()->Message(MSG_CANNOT_OPEN_DEVICE, refused)));
}

void TFormSplitLive::SetState(int state)
{
    // State takes the requested state even when the preview fails to start; in that case the lists
    // are disabled and the control is hidden.
    State = state;
    if (state == SPLIT_LIVE_STATE_PREVIEW) {
        ComboBoxDevices->setEnabled(true);
        ComboBoxFormats->setEnabled(true);
        // The layout comes before the start, so the preview begins at the current frame size.
        LayoutView();
        if (Grabber->StartPreview() < 0) {
            Grabber->hide();
            ComboBoxDevices->setEnabled(false);
            ComboBoxFormats->setEnabled(false);
        } else {
            Grabber->show();
        }
    } else {
        Grabber->StopPreview();
        ComboBoxDevices->setEnabled(false);
        ComboBoxFormats->setEnabled(false);
        Grabber->hide();
    }
}

void TFormSplitLive::LayoutView()
{
    // Both scroll bars go back to the origin before the resize, so the resized control starts at
    // the top-left of the box.
    ScrollBoxLeft->horizontalScrollBar()->setValue(0);
    ScrollBoxLeft->verticalScrollBar()->setValue(0);
    Grabber->resize(FrameSize.cx, FrameSize.cy);
}

void TFormSplitLive::BuildFormatList(bool useSaved)
{
    capture::BuildFormatList(*Grabber, *Param, useSaved, *ComboBoxFormats, Formats, FrameSize);
}

void TFormSplitLive::FollowGrantedSize()
{
    capture::TakeGrantedSize(*Grabber, *ComboBoxFormats, Formats, FrameSize);
}

void TFormSplitLive::ComboBoxDevicesChange()
{
    // The name is read before the helper runs, because the helper receives the list and may change
    // its selection; this way an error names the device the user chose.
    const std::string picked = ComboBoxDevices->currentText().toStdString();
    const bool preview = State == SPLIT_LIVE_STATE_PREVIEW;
    const int result = capture::TakePickedDevice(*Grabber, *ComboBoxDevices, DeviceName, FrameSize, preview,
                                                 *ComboBoxFormats, Formats);
    if (result == capture::DEVICE_UNCHANGED)
        return;
    if (result == capture::DEVICE_REFUSED) {
        ShowError(this, QString::fromStdString(MLan::GetInstance()->Message(MSG_CANNOT_OPEN_DEVICE, picked)));
        return;
    }
    // Outside preview only the helper's work is done; the format list and the layout are not
    // rebuilt.
    if (preview) {
        BuildFormatList(false);
        FollowGrantedSize();
        LayoutView();
    }
}

void TFormSplitLive::ComboBoxFormatsChange()
{
    // A result of 0 means nothing was taken, so neither the preview nor the layout changes.
    if (capture::TakePickedFormat(*Grabber, *ComboBoxFormats, Formats, FrameSize) == 0)
        return;
    if (State == SPLIT_LIVE_STATE_PREVIEW) {
        // The preview is restarted so the device streams at the new size; the granted size is read
        // only when the restart succeeds, and the layout follows either way.
        Grabber->StopPreview();
        if (Grabber->StartPreview() >= 0)
            FollowGrantedSize();
        LayoutView();
    } else {
        LayoutView();
    }
}

void TFormSplitLive::PanelMainResize() { capture::SplitInHalves(Splitter, PanelMain->width()); }

void TFormSplitLive::SBOpenRightClick() { capture::OpenIntoImage(OpenDialogImage, ImageRight); }

void TFormSplitLive::SBGrabRightClick()
{
    // One device streams to one window at a time.
    if (Initialized)
        Grabber->StopPreview();
    capture::GrabIntoImage(ImageRight);
    if (Initialized)
        Grabber->StartPreview();
}

void TFormSplitLive::GrabberSampleGrabbed(int status)
{
    // Events that arrive before start-up creates the capture window are dropped.
    if (!FormGrab)
        return;
    TSampleGrabbedEvent grabbed(status);
    // sendEvent delivers at once, so the event can live on the stack while the capture window
    // reads its Status.
    QCoreApplication::sendEvent(FormGrab, &grabbed);
}

void TFormSplitLive::done(int result)
{
    // Stopping first covers every way out, since a QDialog's accept and reject both end in done.
    FormClose();
    QDialog::done(result);
}

void TFormSplitLive::FormClose() { Grabber->StopPreview(); }

bool TFormSplitLive::eventFilter(QObject* watched, QEvent* event)
{
    // Each resize of the main panel re-splits the two sides through capture::SplitInHalves.
    if (watched == PanelMain && event->type() == QEvent::Resize)
        PanelMainResize();
    return QDialog::eventFilter(watched, event);
}
