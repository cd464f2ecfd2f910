// The options dialog over a real store in Config/ of a temporary working
// directory: every control loads the option it is bound to and writes it
// back, and Save, Confirm and Cancel reach memory and the store as they should.
#include "settings/MDataOptions.h"
#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"
#include "workspace/MOptions.h"
#include "tests/support/ConfigFile.h"
#include "tests/support/FreshProgram.h"
#include "tests/support/ModalAnswers.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The options the dialog edits.
const int kBoundOptions[] = {OPT_COLOR_DESIGN,      OPT_COLOR_NORMAL,     OPT_COLOR_ACTIVE,     OPT_COLOR_BRUSH,
                             OPT_COLOR_MARK,        OPT_COLOR_MARK_FONT,  OPT_COLOR_MARK_BG,    OPT_MARK_BG,
                             OPT_ACTIVE_WIDTH,      OPT_GRAB_SAVE_SHAPES, OPT_DRAG_DRAW,        OPT_MARK_NEW_SHAPE,
                             OPT_RULE_LOAD_SAVED,   OPT_RULE_USER,        OPT_RULE_USER_VALUE,  OPT_RULE_MAG,
                             OPT_RULE_UNIT_USER,    OPT_DECIMAL_LENGTH,   OPT_MARK_FONT,        OPT_MARK_FONT_NAME,
                             OPT_MARK_FONT_CHARSET, OPT_MARK_FONT_HEIGHT, OPT_MARK_FONT_SIZE,   OPT_LINE_VERT,
                             OPT_LINE_VERT_WIDTH,   OPT_LINE_VERT_DOT,    OPT_EXIT_CONFIRM};

// The colour a swatch shows, as an option's text.
std::string SwatchColor(QWidget* swatch)
{
    // The swatch is rendered with grab() and only its centre pixel is read, so a frame or border
    // at the edge does not change the result. FromQRgb turns that pixel into the number an option
    // holds, so the returned text compares directly with an option's text.
    const QImage shown = swatch->grab().toImage();
    return std::to_string(FromQRgb(shown.pixel(shown.width() / 2, shown.height() / 2)));
}

// Presses a colour row's button and picks `color` in the colour dialog.
void ChooseColor(QAbstractButton* button, QColor color)
{
    // The answer is queued before the click because the click opens the colour dialog and returns
    // only after the answer has closed it.
    ModalAnswers answers({[color](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        // An ASSERT inside this void lambda returns only from the lambda. The class name in the
        // message shows which window opened in place of the colour dialog.
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        dialog->setCurrentColor(color);
        dialog->accept();
    }});
    button->click();
    // This checks that the queued answer was used, which catches a button that opened no dialog.
    EXPECT_TRUE(answers.AllAnswered());
}

// Each test starts on a fresh program and store. The language, the data module and the dialog are
// set up in that order and taken down in reverse.
class OptionsDialog : public FreshProgram {
protected:
    void SetUp() override
    {
        // If the base set-up failed, this stops here, so no data module or dialog is built on a
        // program that failed to start.
        ASSERT_NO_FATAL_FAILURE(FreshProgram::SetUp());
        // English is chosen before any dialog is built, so captions and status texts can be
        // compared with English strings.
        MLan::GetInstance()->SetLanguage(LAN_ENGLISH);
        // The data module is created before any dialog. TearDown destroys the dialog first and the
        // module after it.
        DataModuleOptions = new TDataModuleOptions();
    }

    void TearDown() override
    {
        // The dialog is released before the data module it was built alongside, and both go before
        // the base tears the program down.
        Dialog.reset();
        delete DataModuleOptions;
        DataModuleOptions = nullptr;
        FreshProgram::TearDown();
    }

    // Opens the store on what a previous run left, and shows the dialog.
    TFormOptions& Show(const std::map<int, std::string>& stored = {})
    {
        // Records are written to the store before Open reads it, so the dialog sees them as a
        // previous run would have left them. An empty map writes nothing, and the store opens with
        // whatever it already holds.
        if (!stored.empty())
            StoreOptions(stored);
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that must
        // hand back a reference.
        EXPECT_TRUE(Param().Open());
        // The dialog is built only after Open, so it loads its controls from the opened options.
        // Each call replaces the previous dialog, and TearDown destroys the last one.
        Dialog = std::make_unique<TFormOptions>();
        Dialog->show();
        return *Dialog;
    }

    static MParam& Param() { return *MParam::GetInstance(); }

    // Reads the text in memory, not the store. StoredOption reads the store, so tests can tell
    // Confirm, which changes memory, apart from Save, which writes the store.
    static std::string Option(int id)
    {
        std::string text;
        Param().GetText(id, text);
        return text;
    }

    // Takes a snapshot of every bound option in memory, so a test can compare all of them at once
    // before and after an action.
    static std::map<int, std::string> BoundOptions()
    {
        std::map<int, std::string> options;
        for (const int id : kBoundOptions)
            options[id] = Option(id);
        return options;
    }

    // The option's record under "DEFAULT"; "" when none was written.
    static std::string StoredOption(int id) { return StoredRecord("DEFAULT", std::to_string(id)); }

    // The operator's choice of an item of a drop-down list.
    static void ChooseItem(QComboBox* combo, const QString& text)
    {
        // findText returns -1 for a missing item. The ASSERT stops the helper here instead of
        // clearing the list's choice.
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice.
        // Emitting it here runs the dialog's handlers as an operator's pick would.
        Q_EMIT combo->activated(index);
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        // The edit is cleared first, and then each key goes through the edit's key filter, as
        // typing would.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Owned by the fixture. Show replaces it and TearDown destroys it.
    std::unique_ptr<TFormOptions> Dialog;
};

// ---- Every control loads its option and writes it back ----

struct Binding {
    // Becomes the test's name suffix and is what operator<< prints. Each row therefore needs a
    // unique name made only of letters, digits and underscores.
    const char* Name;
    int Id;
    std::string Stored;                                // what the store holds before the dialog shows
    std::function<std::string(TFormOptions&)> Shown;   // the control's state as the option's text
    std::function<void(TFormOptions&)> Change;         // what the operator does
    std::string Written;                               // the record after Save

    friend std::ostream& operator<<(std::ostream& out, const Binding& binding) { return out << binding.Name; }
};

// A click toggles the box, so Written is always the opposite of Stored. For example, stored true
// gives "1" before Save and "0" after it.
Binding CheckBox(const char* name, int id, QCheckBox* Ui::TFormOptions::*box, bool stored)
{
    return {name,
            id,
            stored ? "1" : "0",
            [box](TFormOptions& form) { return std::string((form.*box)->isChecked() ? "1" : "0"); },
            [box](TFormOptions& form) { (form.*box)->click(); },
            stored ? "0" : "1"};
}

// The choice is made without emitting activated, so only Save reads the list. Written is the
// chosen item's text, so chosen must be an item of the list.
Binding List(const char* name, int id, QComboBox* Ui::TFormOptions::*combo, const char* stored, const char* chosen)
{
    return {name,
            id,
            stored,
            [combo](TFormOptions& form) { return (form.*combo)->currentText().toStdString(); },
            [combo, chosen](TFormOptions& form) {
                QComboBox* box = form.*combo;
                box->setCurrentIndex(box->findText(QString::fromLatin1(chosen)));
            },
            chosen};
}

// The typed text passes through the edit's key filter, so it must be made only of keys the filter
// accepts, as with "12" or "0.75".
Binding Edit(const char* name, int id, QLineEdit* Ui::TFormOptions::*edit, const char* stored, const char* typed)
{
    return {name,
            id,
            stored,
            [edit](TFormOptions& form) { return (form.*edit)->text().toStdString(); },
            [edit, typed](TFormOptions& form) {
                (form.*edit)->clear();
                QTest::keyClicks(form.*edit, QString::fromLatin1(typed));
            },
            typed};
}

// The chosen colour has red 0x11, green 0x66 and blue 0x22. Laid out as 0x00BBGGRR this is
// 0x226611, which is 2254353, the text expected after Save.
Binding Colour(const char* name, int id, QWidget* Ui::TFormOptions::*swatch, QToolButton* Ui::TFormOptions::*button)
{
    // Stored blue-ish, chosen a dark green, both 0x00BBGGRR.
    return {name,
            id,
            "12345678",
            [swatch](TFormOptions& form) { return SwatchColor(form.*swatch); },
            [button](TFormOptions& form) { ChooseColor(form.*button, QColor(0x11, 0x66, 0x22)); },
            std::to_string(0x226611)};
}

// Combines the dialog fixture with one Binding row for each instance of the test.
class OptionBinding : public OptionsDialog, public ::testing::WithParamInterface<Binding> {};

TEST_P(OptionBinding, ControlShowsTheStoredOptionAndSaveWritesTheOperatorsChange)
{
    const Binding& binding = GetParam();
    // Only this row's option is stored, so what the control shows can come only from that record.
    TFormOptions& form = Show({{binding.Id, binding.Stored}});
    EXPECT_EQ(binding.Shown(form), binding.Stored);

    binding.Change(form);
    // Save is pressed without Confirm, so the checks below show that Save by itself updates memory
    // as well as the store.
    form.BBSave->click();

    EXPECT_EQ(Option(binding.Id), binding.Written);
    EXPECT_EQ(StoredOption(binding.Id), binding.Written);
    EXPECT_TRUE(form.isVisible()) << "Save leaves the dialog open";
}

// The lambda at the end names each instance after its row's Name, which is why those names must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    EveryControl, OptionBinding,
    ::testing::Values(
        Colour("DrawColor", OPT_COLOR_DESIGN, &TFormOptions::PaintColorDesign, &TFormOptions::SBDesign),
        Colour("NormalColor", OPT_COLOR_NORMAL, &TFormOptions::PaintColorNormal, &TFormOptions::SBNormal),
        Colour("ActiveColor", OPT_COLOR_ACTIVE, &TFormOptions::PaintColorActive, &TFormOptions::SBActive),
        Colour("BrushColor", OPT_COLOR_BRUSH, &TFormOptions::PaintColorBrush, &TFormOptions::SBBrush),
        Colour("MarkColor", OPT_COLOR_MARK, &TFormOptions::PaintColorMark, &TFormOptions::SBMark),
        Colour("MarkTextColor", OPT_COLOR_MARK_FONT, &TFormOptions::PaintColorMarkFont, &TFormOptions::SBMarkFont),
        Colour("MarkBackgroundColor", OPT_COLOR_MARK_BG, &TFormOptions::PaintColorMarkBG, &TFormOptions::SBMarkBG),
        CheckBox("MarkBackground", OPT_MARK_BG, &TFormOptions::CheckBoxMarkBG, true),
        List("ActiveWidth", OPT_ACTIVE_WIDTH, &TFormOptions::ComboBoxActiveWidth, "2", "5"),
        CheckBox("DraggedDraw", OPT_DRAG_DRAW, &TFormOptions::CheckBoxDraw, true),
        CheckBox("MarkNewShape", OPT_MARK_NEW_SHAPE, &TFormOptions::CheckBoxNewMark, false),
        CheckBox("MarkFont", OPT_MARK_FONT, &TFormOptions::CheckBoxFont, true),
        CheckBox("VerticalLine", OPT_LINE_VERT, &TFormOptions::CheckBoxLineVert, true),
        Edit("VerticalLineWidth", OPT_LINE_VERT_WIDTH, &TFormOptions::EditLineVert, "35", "12"),
        CheckBox("VerticalLineDotted", OPT_LINE_VERT_DOT, &TFormOptions::CheckBoxLineVertStyleDot, false),
        CheckBox("LoadSavedRuler", OPT_RULE_LOAD_SAVED, &TFormOptions::CheckBoxRuleSave, true),
        CheckBox("RulerUserValueOn", OPT_RULE_USER, &TFormOptions::CheckBoxRuleUser, true),
        Edit("RulerUserValue", OPT_RULE_USER_VALUE, &TFormOptions::EditRuleUser, "2.5", "0.75"),
        CheckBox("RulerMagnification", OPT_RULE_MAG, &TFormOptions::CheckBoxRuleMag, true),
        CheckBox("SaveShapesWhenImageChanges", OPT_GRAB_SAVE_SHAPES, &TFormOptions::CheckBoxGrabSave, true),
        List("DecimalLength", OPT_DECIMAL_LENGTH, &TFormOptions::ComboBoxDecimalLength, "2", "0"),
        CheckBox("ExitConfirm", OPT_EXIT_CONFIRM, &TFormOptions::CheckBoxSystemExitConfirm, false)),
    [](const ::testing::TestParamInfo<Binding>& row) { return std::string(row.param.Name); });

TEST_F(OptionsDialog, UserUnitLoadsAsCheckAndChoiceAndIsWrittenOnlyWhenBothSayAUnit)
{
    // One stored unit text drives two controls: the box is checked and the list shows the unit.
    TFormOptions& form = Show({{OPT_RULE_UNIT_USER, "inch"}});
    EXPECT_TRUE(form.CheckBoxRuleUnitUser->isChecked());
    EXPECT_EQ(form.ComboBoxRuleUnitUser->currentText(), "inch");

    // Emits activated, so the dialog's own reaction to a choice runs before Confirm.
    ChooseItem(form.ComboBoxRuleUnitUser, "mm");
    form.BBConfirm->click();
    EXPECT_EQ(Option(OPT_RULE_UNIT_USER), "mm");

    // Confirm hides the dialog, so it is shown again. This reloads the controls from the options,
    // as a fresh showing does.
    form.show();
    form.CheckBoxRuleUnitUser->click();
    ASSERT_FALSE(form.CheckBoxRuleUnitUser->isChecked());
    form.BBConfirm->click();
    // With the box unchecked, the option becomes "1" rather than an empty text, which Save would
    // not write at all.
    EXPECT_EQ(Option(OPT_RULE_UNIT_USER), "1") << "no unit, yet a text the store takes";
    // With no user unit in force, the ruler tool falls back to pixels.
    EXPECT_EQ(MRuleTool::GetInstance()->GetUnitName(), "px");

    form.show();
    EXPECT_FALSE(form.CheckBoxRuleUnitUser->isChecked());
    // -1 means the list has no current item: "1" matches none of its units.
    EXPECT_EQ(form.ComboBoxRuleUnitUser->currentIndex(), -1);
}

TEST_F(OptionsDialog, ChoosingAUnitSwitchesTheUserUnitOnAndTheBlankItemOff)
{
    TFormOptions& form = Show();
    // Picking a real unit turns the box on, and picking the blank " " item turns it off again,
    // without the operator touching the box.
    ChooseItem(form.ComboBoxRuleUnitUser, "u''");
    EXPECT_TRUE(form.CheckBoxRuleUnitUser->isChecked());
    ChooseItem(form.ComboBoxRuleUnitUser, " ");
    EXPECT_FALSE(form.CheckBoxRuleUnitUser->isChecked());
}

TEST_F(OptionsDialog, UserRulerValueThatIsNoLengthAboveZeroBecomesOne)
{
    const std::pair<QString, std::string> cases[] = {
        {"", "1"}, {"0", "1"}, {"0.000", "1"}, {".", "1"}, {"abc", "1"}, {"-2", "1"}, {"3.", "3."}, {"0.25", "0.25"}};
    TFormOptions& form = Show();
    for (const auto& [typed, stored] : cases) {
        // Confirm hides the dialog at the end of every round, so each round shows it again.
        form.show();
        // As pasted: the key filter would keep letters and signs out.
        form.EditRuleUser->setText(typed);
        form.BBConfirm->click();
        EXPECT_EQ(Option(OPT_RULE_USER_VALUE), stored) << typed.toStdString();
        // The edit is rewritten with the replacement too, so the operator sees the value that is
        // in force.
        EXPECT_EQ(form.EditRuleUser->text().toStdString(), stored) << typed.toStdString();
    }
}

TEST_F(OptionsDialog, EditsTakeOnlyTheKeysOfTheirNumbers)
{
    TFormOptions& form = Show();
    // The vertical line width takes digits only: "1a2.-3" keeps 1, 2 and 3 and gives "123".
    Retype(form.EditLineVert, "1a2.-3");
    EXPECT_EQ(form.EditLineVert->text(), "123");
    // The user ruler value takes digits and one point. In "1a2.-3.4", the letter, the minus and
    // the second point are dropped, which gives "12.34".
    Retype(form.EditRuleUser, "1a2.-3.4");
    EXPECT_EQ(form.EditRuleUser->text(), "12.34");
    // Tracing "a-1.5.5e9": a and - are dropped, then 1, the point and 5 are kept, the second point
    // is dropped, 5 is kept, e is dropped and 9 is kept, giving "1.559".
    Retype(form.EditRuleUser, "a-1.5.5e9");
    EXPECT_EQ(form.EditRuleUser->text(), "1.559") << "no exponent";
    // The width edit stops at five characters, so "1234567" becomes "12345".
    Retype(form.EditLineVert, "1234567");
    EXPECT_EQ(form.EditLineVert->text(), "12345");
}

TEST_F(OptionsDialog, DecimalLengthFromZeroToFiveReachesTheValueTextsAtOnce)
{
    TFormOptions& form = Show();
    // Each round shows, chooses and confirms, and then checks that the number of decimals reached
    // the tool at once, without a Save.
    for (int decimals = 0; decimals <= 5; ++decimals) {
        form.show();
        ChooseItem(form.ComboBoxDecimalLength, QString::number(decimals));
        form.BBConfirm->click();
        EXPECT_EQ(Option(OPT_DECIMAL_LENGTH), std::to_string(decimals));
        EXPECT_EQ(MTool::GetInstance()->GetDecimals(), decimals);
    }
    // The last round left 5 decimals, so 1.23456789 rounds up at the sixth digit to "1.23457".
    EXPECT_EQ(MTool::GetInstance()->FormatNumber(1.23456789), "1.23457");
}

// A width or a number of decimals that the lists do not offer leaves the list
// without a choice. Applying keeps those options and runs every other step.
TEST_F(OptionsDialog, ListsWithoutAChoiceKeepTheirOptionsAndTheOtherStepsStillRun)
{
    // Neither 7 nor 9 is an item of its list, so both lists open with no current item.
    TFormOptions& form = Show({{OPT_ACTIVE_WIDTH, "7"}, {OPT_DECIMAL_LENGTH, "9"}});
    EXPECT_EQ(form.ComboBoxActiveWidth->currentIndex(), -1);
    EXPECT_EQ(form.ComboBoxDecimalLength->currentIndex(), -1);

    form.CheckBoxSystemExitConfirm->click(); // applied after the width
    form.EditRuleUser->setText(".");         // no number: counts as empty
    form.CheckBoxRuleMag->click();           // applied after the user ruler value
    form.BBSave->click();

    // With no choice in the list, the stored text stays as it was loaded.
    EXPECT_EQ(Option(OPT_ACTIVE_WIDTH), "7");
    EXPECT_EQ(Option(OPT_DECIMAL_LENGTH), "9");
    // These three changes are applied after the skipped lists, so their values show that those
    // later steps still ran.
    EXPECT_EQ(Option(OPT_EXIT_CONFIRM), "0");
    EXPECT_EQ(Option(OPT_RULE_USER_VALUE), "1");
    EXPECT_EQ(Option(OPT_RULE_MAG), "1");
    EXPECT_EQ(StoredOption(OPT_EXIT_CONFIRM), "0") << "Save wrote the store";
    EXPECT_EQ(StoredOption(OPT_RULE_MAG), "1");
}

// ---- Save, Confirm, Cancel ----

TEST_F(OptionsDialog, CancelAfterAColourChangeLeavesEveryOptionAsItWas)
{
    // The snapshot below is taken after the dialog has loaded, so it holds the stored 255 and the
    // defaults of every other option.
    TFormOptions& form = Show({{OPT_COLOR_NORMAL, "255"}});
    const std::map<int, std::string> before = BoundOptions();
    ChooseColor(form.SBNormal, Qt::green);
    // Qt::green has 0xFF only in its green byte, so it reads 0x00FF00 in either byte order. The
    // swatch has taken the new colour before Cancel is pressed.
    ASSERT_EQ(SwatchColor(form.PaintColorNormal), std::to_string(0x00FF00));
    form.CheckBoxDraw->click();

    form.BBCancel->click();

    EXPECT_EQ(form.result(), mrCancel);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(BoundOptions(), before);
    // Colors holds the dialog's working colours. Cancel restores the loaded value, so the next
    // showing paints 255 again.
    EXPECT_EQ(form.Colors[OPT_COLOR_NORMAL], 255u);
    form.show();
    EXPECT_EQ(SwatchColor(form.PaintColorNormal), "255");
    // The Draw box is unchecked again on the next showing, which shows Cancel also restored it.
    EXPECT_FALSE(form.CheckBoxDraw->isChecked());
}

TEST_F(OptionsDialog, ClosingTheWindowDropsTheEditsAsCancelDoes)
{
    TFormOptions& form = Show();
    ChooseColor(form.SBActive, Qt::red);
    // Closing the window gives the same result as Cancel.
    form.close();
    EXPECT_EQ(form.result(), mrCancel);
    // The option keeps the value it had before the dialog. Red would have been written as 255.
    EXPECT_EQ(Option(OPT_COLOR_ACTIVE), "10066431");
}

TEST_F(OptionsDialog, ConfirmChangesMemoryOnlyAndALaterSaveWritesIt)
{
    TFormOptions& form = Show();
    // Qt::red has red 255 and no green or blue, so in 0x00BBGGRR it is 0x0000FF, the text checked
    // below.
    ChooseColor(form.SBNormal, Qt::red);
    form.BBConfirm->click();

    EXPECT_EQ(form.result(), mrOk);
    EXPECT_EQ(Option(OPT_COLOR_NORMAL), std::to_string(0x0000FF));
    // Show was called with no records, so an empty store shows that Confirm wrote nothing.
    EXPECT_TRUE(StoredOptions().empty()) << "Confirm writes no record";

    form.show();
    // The second showing keeps the confirmed colour, and Save then writes it.
    form.BBSave->click();
    EXPECT_EQ(StoredOption(OPT_COLOR_NORMAL), std::to_string(0x0000FF));
}

TEST_F(OptionsDialog, SaveWritesEveryOptionThatHasAText)
{
    TFormOptions& form = Show();
    form.BBSave->click();

    const auto stored = StoredOptions();
    // Each record's key is the option number as text. It is turned back with stoi so the record
    // can be compared with memory.
    for (const auto& [id, value] : stored)
        EXPECT_EQ(value, Option(std::stoi(id))) << id;
    for (const int id : kBoundOptions)
        EXPECT_EQ(stored.count(std::to_string(id)), Option(id).empty() ? 0u : 1u) << id;
    for (const int id : {OPT_VIEW_TOOL, OPT_LANGUAGE, OPT_GRAB_WIDTH, OPT_UNUSED_1005, OPT_PRINT_ADJUST})
        EXPECT_EQ(stored.count(std::to_string(id)), 1u) << "options the dialog does not show go too: " << id;
    for (const int id : {OPT_GRAB_DEVICE, OPT_RULE_UNIT, OPT_PRINT_AUTHOR})
        EXPECT_EQ(stored.count(std::to_string(id)), 0u) << "an empty text is never written: " << id;
    // The default "no user unit" text "1" is written like any other text. find assumes this record
    // exists.
    EXPECT_EQ(stored.find(std::to_string(OPT_RULE_UNIT_USER))->second, "1");
}

TEST_F(OptionsDialog, ColourDialogOpensOnTheColourItLastReturned)
{
    TFormOptions& form = Show();
    // Choosing blue for the design colour sets the colour that the next opening of the dialog
    // starts from.
    ChooseColor(form.SBDesign, Qt::blue);
    QColor opened;
    ModalAnswers answers({[&opened](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The colour is read before reject, which leaves the brush colour unchanged.
        opened = dialog->currentColor();
        dialog->reject();
    }});
    form.SBBrush->click();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(opened, QColor(Qt::blue));
    // The brush button opened on blue, not on the brush's own white, so the dialog starts from the
    // last colour returned, whichever button it was.
    EXPECT_EQ(form.Colors[OPT_COLOR_BRUSH], clWhite) << "a cancelled choice changes nothing";
}

// ---- Mark font ----

TEST_F(OptionsDialog, FontDialogOffersMonospacedFontsUpToSixteenPointsAndKeepsTheCharacterSet)
{
    const QStringList families = QFontDatabase::families();
    // Takes the first installed fixed-pitch family. The test depends on at least one such family
    // being installed.
    const auto fixed = std::find_if(families.begin(), families.end(), [](const QString& family) { return QFontDatabase::isFixedPitch(family); });
    ASSERT_NE(fixed, families.end()) << "no monospaced font installed";
    const QString mono = *fixed;
    TFormOptions& form = Show({{OPT_MARK_FONT_NAME, "Some Font"},
                               {OPT_MARK_FONT_CHARSET, "390"},
                               {OPT_MARK_FONT_HEIGHT, "-16"},
                               {OPT_MARK_FONT_SIZE, "12"}});
    EXPECT_EQ(form.PanelFontFont.Name, "Some Font");
    // 390 is cut to its low byte, 390 - 256 = 134. The same 134 is written back after the font
    // change.
    EXPECT_EQ(form.PanelFontFont.Charset, 390 & 0xFF);
    // Both a height of -16 and a size of 12 are stored. The size is applied last, so the panel's
    // font is 12 points.
    EXPECT_EQ(form.PanelFontFont.Size, 12) << "the size, set last, decides";

    int offered = 0;
    ModalAnswers answers({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog opens with the MonospacedFonts option set, so only fixed-pitch faces are
        // listed.
        EXPECT_TRUE(dialog->testOption(QFontDialog::MonospacedFonts));
        QFont large(mono);
        large.setPointSize(20);
        // 20 points is asked for, above the limit, and the size the dialog actually takes is read
        // back below.
        dialog->setCurrentFont(large);
        offered = dialog->currentFont().pointSize();
        dialog->accept();
    }});
    form.SBFont->click();
    ASSERT_TRUE(answers.AllAnswered());

    // The dialog caps the size at MaxFontSize, and that cap is what reaches the panel and the
    // store.
    EXPECT_EQ(offered, TFormOptions::MaxFontSize);
    EXPECT_EQ(form.PanelFontFont.Name, mono.toStdString());
    EXPECT_EQ(form.PanelFontFont.Size, TFormOptions::MaxFontSize);
    EXPECT_EQ(form.PanelFont->font().family(), mono);
    form.BBSave->click();
    EXPECT_EQ(StoredOption(OPT_MARK_FONT_NAME), mono.toStdString());
    EXPECT_EQ(StoredOption(OPT_MARK_FONT_CHARSET), "134");
    // Height and size are written from the chosen font, and the character set keeps the value
    // loaded from the store.
    EXPECT_EQ(StoredOption(OPT_MARK_FONT_HEIGHT), "-21");
    EXPECT_EQ(StoredOption(OPT_MARK_FONT_SIZE), "16");
}

TEST_F(OptionsDialog, FontDialogOffersNoStyleAndNoSizeAboveSixteenForAnyFace)
{
    QStringList monospaced = QFontDatabase::families();
    monospaced.removeIf([](const QString& family) { return !QFontDatabase::isFixedPitch(family); });
    ASSERT_FALSE(monospaced.isEmpty()) << "no monospaced font installed";
    TFormOptions& form = Show();

    // The lists the dialog shows: faces and sizes only.
    std::vector<QStringList> shownLists;
    // Only views that are visible and backed by a QStringListModel are collected. A hidden style
    // list therefore does not count, which is what the two-list check below relies on.
    const auto readLists = [&shownLists](QFontDialog* dialog) {
        shownLists.clear();
        for (const QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>())
            if (list->isVisibleTo(dialog))
                if (const auto* model = qobject_cast<const QStringListModel*>(list->model()))
                    shownLists.push_back(model->stringList());
    };
    std::vector<std::vector<QStringList>> perFace;
    ModalAnswers answers({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Every monospaced face is tried in the one open dialog, so one opening covers them all.
        for (const QString& face : monospaced) {
            // Asked for a slanted bold face, it keeps the plain one.
            QFont styled(face, 10);
            styled.setItalic(true);
            styled.setBold(true);
            dialog->setCurrentFont(styled);
            // Lets the dialog process the change and update its lists before they are read.
            QCoreApplication::processEvents();
            EXPECT_FALSE(dialog->currentFont().italic()) << face.toStdString();
            EXPECT_FALSE(dialog->currentFont().bold()) << face.toStdString();
            readLists(dialog);
            perFace.push_back(shownLists);
        }
        dialog->reject();
    }});
    form.SBFont->click();
    ASSERT_TRUE(answers.AllAnswered());

    // One entry per face shows that the handler reached every face.
    ASSERT_EQ(perFace.size(), std::size_t(monospaced.size()));
    for (std::size_t i = 0; i < perFace.size(); ++i) {
        SCOPED_TRACE(monospaced[int(i)].toStdString());
        ASSERT_EQ(perFace[i].size(), 2u) << "a face list and a size list, no style list";
        // The second list found is taken as the size list, and every size it offers must be at
        // most MaxFontSize.
        const QStringList& sizes = perFace[i][1];
        EXPECT_FALSE(sizes.isEmpty());
        for (const QString& size : sizes)
            EXPECT_LE(size.toInt(), TFormOptions::MaxFontSize) << size.toStdString();
    }
}

TEST_F(OptionsDialog, CaptionsComeFromTheStringTableOfTheLanguage)
{
    // The language is set before Show, so the dialog is built with the simplified Chinese
    // captions. Texts is indexed by the string table's numbers.
    MLan::GetInstance()->SetLanguage(LAN_CHINESE_SIMPLIFIED);
    TFormOptions& form = Show();
    const MLanTexts& texts = MLan::GetInstance()->Texts;
    EXPECT_EQ(form.windowTitle().toStdString(), texts[165]);
    EXPECT_EQ(form.LMarkFont->text().toStdString(), texts[182]);
    EXPECT_EQ(form.LabelLineVert->text().toStdString(), texts[259]);
    EXPECT_EQ(form.SBFont->text().toStdString(), texts[173]);
    EXPECT_EQ(form.BBSave->text().toStdString(), texts[155]);

    // Hiding, switching the language and showing again is enough for the captions to change,
    // without building a new dialog.
    form.hide();
    MLan::GetInstance()->SetLanguage(LAN_ENGLISH);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Options");
    EXPECT_EQ(form.LDecimalLength->text().toStdString(), "Decimal Length");
}

} // namespace
