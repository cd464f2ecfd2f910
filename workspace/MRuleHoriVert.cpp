/*
 * Runs the calibration tool window. The main window arms a direction with SelectHori or SelectVert
 * and reports each finished ruler line through SetHoriLength or SetVertLength, which enables that
 * direction's edit for the true length. Key releases in the two edits re-check both values, so
 * Confirm is enabled only while both are numbers above 0. Enter in one edit asks through
 * DirectionChosen for the other direction's line while that line is still missing. Confirm, Cancel
 * and the close box each end with Finished, and the main window then reads Entry. Reset clears the
 * lengths and edits before a new calibration.
 */
#include "workspace/MRuleHoriVert.h"

#include "platform/gui/Dialogs.h"
#include "platform/system/FloatText.h"
#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MTool.h"
#include "workspace/MCalibration.h"

#include <QCloseEvent>
#include <QKeyEvent>

TFormRuleHoriVert* FormRuleHoriVert = nullptr;

namespace {

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

TFormRuleHoriVert::TFormRuleHoriVert(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setObjectName("FormRuleHoriVert");
    // A ruler name longer than 40 characters cannot be typed into the box.
    ComboBoxRuler->lineEdit()->setMaxLength(40);
    MTool::InstallKeyFilter(EditValueHori, &MTool::KeyPressDecimal);
    MTool::InstallKeyFilter(EditValueVert, &MTool::KeyPressDecimal);
    // Key releases in both edits come to eventFilter, which keeps Confirm in step with what is
    // typed.
    EditValueHori->installEventFilter(this);
    EditValueVert->installEventFilter(this);
    connect(SBHori, &QToolButton::clicked, this, &TFormRuleHoriVert::SBHoriClick);
    connect(SBVert, &QToolButton::clicked, this, &TFormRuleHoriVert::SBVertClick);
    connect(BBConfirm, &QPushButton::clicked, this, &TFormRuleHoriVert::BBConfirmClick);
    connect(BBCancel, &QPushButton::clicked, this, &TFormRuleHoriVert::BBCancelClick);
    FormCreate();
}

void TFormRuleHoriVert::FormCreate()
{
    Tool = MTool::GetInstance();
    Param = MParam::GetInstance();
    Lan = MLan::GetInstance();
    ComboBoxRuler->setEditText(DEFAULT_RULER_NAME);
}

void TFormRuleHoriVert::showEvent(QShowEvent* event)
{
    FormShow();
    QWidget::showEvent(event);
    // Its place was set at start-up for the designed width; the stored ruler
    // names and the captions may have widened it since.
    KeepOnScreen(this);
}

void TFormRuleHoriVert::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a visible window is pulled back; a hidden one is checked by showEvent when it next
    // appears.
    if (isVisible())
        KeepOnScreen(this);
}

void TFormRuleHoriVert::FormShow()
{
    const MLanTexts& texts = Lan->Texts;
    setWindowTitle(QString::fromStdString(texts[226]));
    SBHori->setText(QString::fromStdString(texts[232]));
    SBVert->setText(QString::fromStdString(texts[233]));
    LabelValueHori->setText(QString::fromStdString(texts[227] + ":"));
    LabelValueVert->setText(QString::fromStdString(texts[227] + ":"));
    LabelLengthNameHori->setText(QString::fromStdString(texts[267] + ":"));
    LabelLengthNameVert->setText(QString::fromStdString(texts[267] + ":"));
    LabelUnit->setText(QString::fromStdString(texts[268] + ":"));
    LabelSave->setText(QString::fromStdString(texts[228] + ":"));
    BBConfirm->setText(QString::fromStdString(texts[156]));
    BBCancel->setText(QString::fromStdString(texts[157]));
}

void TFormRuleHoriVert::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    FormClose();
}

void TFormRuleHoriVert::FormClose()
{
    // Leaving by the close box counts as a cancel.
    Q_EMIT Finished(true);
}

void TFormRuleHoriVert::SelectHori()
{
    SBHori->setChecked(true);
    SBVert->setChecked(false);
    // Both edits stay disabled while the new line is drawn; SetLength enables the chosen one once
    // that line is finished.
    MTool::EnableControl(EditValueHori, false);
    MTool::EnableControl(EditValueVert, false);
}

void TFormRuleHoriVert::SelectVert()
{
    SBVert->setChecked(true);
    SBHori->setChecked(false);
    MTool::EnableControl(EditValueHori, false);
    MTool::EnableControl(EditValueVert, false);
}

void TFormRuleHoriVert::Reset()
{
    std::string unit;
    Param->GetText(OPT_RULE_UNIT, unit);
    if (!unit.empty()) {
        const int index = ComboBoxUnit->findText(QString::fromStdString(unit), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            ComboBoxUnit->setCurrentIndex(index);
    }

    // Refilling the list must not change the name the operator typed.
    const QString name = ComboBoxRuler->currentText();
    // clear() also empties the edit text, which is why the typed name was saved first and is put
    // back afterwards.
    ComboBoxRuler->clear();
    for (const std::string& ruler : Param->GetRulerNames())
        ComboBoxRuler->addItem(QString::fromStdString(ruler));
    ComboBoxRuler->setEditText(name);

    // A length of 0 means that direction has no finished line yet.
    HoriPixels = 0;
    VertPixels = 0;
    LabelLengthHori->clear();
    LabelLengthVert->clear();
    EditValueHori->clear();
    EditValueVert->clear();
    MTool::EnableControl(EditValueHori, false);
    MTool::EnableControl(EditValueVert, false);
    // Confirm waits until UpdateConfirm finds both values valid.
    BBConfirm->setEnabled(false);
}

void TFormRuleHoriVert::SetHoriLength(double pixels)
{
    SetLength(pixels, HoriPixels, LabelLengthHori, EditValueHori);
}

void TFormRuleHoriVert::SetVertLength(double pixels)
{
    SetLength(pixels, VertPixels, LabelLengthVert, EditValueVert);
}

void TFormRuleHoriVert::SetLength(double pixels, double& field, QLabel* label, QLineEdit* edit)
{
    show();
    raise();
    // The field is HoriPixels or VertPixels; Entry later hands it on with the typed value.
    field = pixels;
    label->setText(QString::fromStdString(platform::FloatToStr(pixels) + " " + "px"));
    MTool::EnableControl(edit, true);
    // The line was drawn in the main window: the operator types the true
    // length next, so the keyboard comes over to this window.
    activateWindow();
    edit->setFocus();
}

bool TFormRuleHoriVert::IsValidValue(QLineEdit* edit) const
{
    if (!edit)
        return false;
    const std::string text = MTool::TrimText(edit->text().toStdString());
    double value = 0;
    // Blank text, text that is not a number, and "0" or a negative number all give false.
    return !text.empty() && MTool::TextToNumber(text, value) && value > 0;
}

void TFormRuleHoriVert::UpdateConfirm()
{
    BBConfirm->setEnabled(IsValidValue(EditValueHori) && IsValidValue(EditValueVert));
}

std::string TFormRuleHoriVert::RulerName() const
{
    return MTool::TrimText(ComboBoxRuler->currentText().toStdString());
}

bool TFormRuleHoriVert::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // A held key is checked once, on its real release, not on every repeat.
        if (!keyEvent->isAutoRepeat()) {
            if (watched == EditValueHori)
                EditValueHoriKeyUp(keyEvent->key());
            else if (watched == EditValueVert)
                EditValueVertKeyUp(keyEvent->key());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormRuleHoriVert::EditValueHoriKeyUp(int key)
{
    UpdateConfirm();
    // Example: after the operator types "12.5" in the horizontal edit and presses Enter while the
    // vertical edit is still empty, the vertical line is requested. If both edits are valid, Enter
    // only re-checks Confirm.
    if (IsEnterKey(key) && IsValidValue(EditValueHori) && !IsValidValue(EditValueVert))
        Q_EMIT DirectionChosen(RULE_VERT);
}

void TFormRuleHoriVert::EditValueVertKeyUp(int key)
{
    UpdateConfirm();
    if (IsEnterKey(key) && IsValidValue(EditValueVert) && !IsValidValue(EditValueHori))
        Q_EMIT DirectionChosen(RULE_HORI);
}

void TFormRuleHoriVert::SBHoriClick()
{
    Q_EMIT DirectionChosen(RULE_HORI);
}

void TFormRuleHoriVert::SBVertClick()
{
    Q_EMIT DirectionChosen(RULE_VERT);
}

void TFormRuleHoriVert::BBConfirmClick()
{
    // hide() sends no close event, so closeEvent does not run and Finished is emitted once, with
    // cancel false.
    hide();
    Q_EMIT Finished(false);
}

void TFormRuleHoriVert::BBCancelClick()
{
    hide();
    Q_EMIT Finished(true);
}

MCalibrationEntry TFormRuleHoriVert::Entry() const
{
    // The value texts go out as typed, untrimmed; only the ruler name is trimmed.
    return {EditValueHori->text().toStdString(), EditValueVert->text().toStdString(), HoriPixels, VertPixels,
            ComboBoxUnit->currentText().toStdString(), RulerName()};
}

void TFormRuleHoriVert::SetRulerName(const std::string& name)
{
    ComboBoxRuler->setEditText(QString::fromStdString(name));
}
