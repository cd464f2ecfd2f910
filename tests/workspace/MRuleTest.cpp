// The ruler manager: the current calibration shown and stored under a name,
// stored rulers put into force, deleted and cleared, with the refusals and
// questions on the way; and the main window measuring with a loaded ruler.
#include "WorkspaceFixture.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/ModalAnswers.h"

#include "shapes/MLine.h"
#include "workspace/MRule.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// StartForms creates the forms, including FormMeasure and FormRule, which every test here shares
// through Dialog().
class RulerManager : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        StartForms();
        // Setting English before any showing makes the status texts and the question texts compare
        // with English strings.
        FormMeasure->SetLanguage(LAN_ENGLISH, false);
    }

    static MParam& Param() { return *MParam::GetInstance(); }
    static TFormRule& Dialog() { return *FormRule; }

    static std::string Option(int id)
    {
        std::string text;
        Param().GetText(id, text);
        return text;
    }

    // The current calibration, in memory only.
    static void SetCurrent(const std::string& valueHori, const std::string& unitHori, const std::string& valueVert,
                           const std::string& unitVert)
    {
        // A current ruler is made of four options, a value and a unit for each direction.
        Param().SetText(OPT_RULE_VALUE_HORI, valueHori, false);
        Param().SetText(OPT_RULE_UNIT_HORI, unitHori, false);
        Param().SetText(OPT_RULE_VALUE_VERT, valueVert, false);
        Param().SetText(OPT_RULE_UNIT_VERT, unitVert, false);
    }

    // A stored ruler, in memory and in the store.
    static void StoreRuler(const std::string& name, const MRulerItem& item)
    {
        // The ruler is set in memory and the rulers are then saved, so the store holds it as a
        // previous run would have.
        Param().SetRuler(name, item);
        Param().SaveRulers();
    }

    // Shows the dialog as each showing does, without a modal loop.
    static TFormRule& ShowDialog()
    {
        // show() on a widget that is already visible does nothing. Hiding it first makes each call
        // reload the labels and the list as a real opening would.
        Dialog().hide();
        Dialog().show();
        return Dialog();
    }

    static std::string Status() { return Dialog().StatusPanel->text().toStdString(); }

    static std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < Dialog().ListViewRulers->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = Dialog().ListViewRulers->topLevelItem(row);
            // Each row becomes "name|horizontal|vertical", built from its three column texts.
            rows.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
        }
        return rows;
    }

    static void SelectRow(const QString& name)
    {
        // Looks for an exact match on the name column, and there must be exactly one row of that
        // name.
        const auto found = Dialog().ListViewRulers->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // Makes the row current, as an operator's click on it would.
        Dialog().ListViewRulers->setCurrentItem(found.first());
    }
};

TEST(RulerText, IsValueBlankUnitAndPerPixelUnlessTheValueIsEmptyOrZero)
{
    const struct {
        const char* Value;
        const char* Unit;
        const char* Text;
    } cases[] = {{"", "mm", ""},
                 {"0", "mm", ""},
                 {"0.0125", "mm", "0.0125 mm/px"},
                 {"0.02", "", "0.02 /px"},
                 {"0.0", "um", "0.0 um/px"}};
    for (const auto& c : cases)
        EXPECT_EQ(TFormRule::RulerText(c.Value, c.Unit), c.Text) << c.Value << " " << c.Unit;
}

TEST_F(RulerManager, CurrentRulerShowsEachDirectionInForceAndWarnsOfTwoUnits)
{
    const struct {
        const char* ValueHori;
        const char* UnitHori;
        const char* ValueVert;
        const char* UnitVert;
        int Count;
        const char* LabelHori;
        const char* LabelVert;
        const char* Status;
    } cases[] = {
        {"0.01", "mm", "0", "mm", 1, "0.01 mm/px", "", ""},
        {"0.01", "mm", "0.5", "um", 2, "0.01 mm/px", "0.5 um/px", "Horizontal And Vertical Unit Not The Same"},
        {"0.01", "mm", "0.02", "mm", 2, "0.01 mm/px", "0.02 mm/px", ""},
        {"0.01", "", "-0.02", "mm", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        SetCurrent(c.ValueHori, c.UnitHori, c.ValueVert, c.UnitVert);
        // Each case reshows the dialog, so the count and labels come from that case's options.
        ShowDialog();
        EXPECT_EQ(Dialog().RulerCount, c.Count) << c.ValueHori << " " << c.ValueVert;
        EXPECT_EQ(Dialog().LabelValueHori->text().toStdString(), c.LabelHori);
        EXPECT_EQ(Dialog().LabelValueVert->text().toStdString(), c.LabelVert);
        EXPECT_EQ(Status(), c.Status);
    }
}

TEST_F(RulerManager, ListShowsTheStoredRulersInNameOrder)
{
    StoreRuler("b", {"0.02", "0.03", "um", "um"});
    StoreRuler("A", {"0.0125", "0", "mm", ""});
    ShowDialog();
    // Ruler A's vertical value is "0", so its third column is empty, as RulerText gives. A is
    // listed before b.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A|0.0125 mm/px|", "b|0.02 um/px|0.03 um/px"}));
    EXPECT_TRUE(Dialog().ListViewRulers->selectedItems().isEmpty());
    EXPECT_EQ(Dialog().ListViewRulers->headerItem()->text(0), "Name");
    EXPECT_EQ(Dialog().windowTitle(), "Ruler Management");
}

TEST_F(RulerManager, SaveIsRefusedWithoutRulerWithoutNameAndUnderAListedName)
{
    TFormRule& dialog = ShowDialog();
    dialog.EditName->setText("A");
    // With no current ruler, nothing is stored, whatever name is typed.
    dialog.BBSave->click();
    EXPECT_EQ(Status(), "Current No Ruler");
    EXPECT_TRUE(Param().GetRulerNames().empty());

    SetCurrent("0.01", "mm", "0.01", "mm");
    ShowDialog();
    dialog.EditName->setText(" \t ");
    // Focus is moved away first, so finding EditName focused afterwards means the dialog put it
    // there.
    dialog.BBConfirm->setFocus();
    dialog.BBSave->click();
    EXPECT_EQ(Status(), "Please Input Ruler Name");
    EXPECT_EQ(dialog.focusWidget(), dialog.EditName);

    StoreRuler("A", {"1", "1", "mm", "mm"});
    ShowDialog();
    dialog.EditName->setText("A");
    dialog.BBSave->click();
    EXPECT_EQ(Status(), "Ruler Name Has Exists");
    // A refused save under a listed name leaves that ruler's values untouched.
    EXPECT_EQ(Param().GetRuler("A"), (MRulerItem{"1", "1", "mm", "mm"}));
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(RulerManager, SaveStoresTheCurrentRulerUnderTheTrimmedName)
{
    SetCurrent("0.0125", "mm", "0.02", "mm");
    TFormRule& dialog = ShowDialog();
    dialog.EditName->setText("  Scope A\t ");
    // The stored name has its leading and trailing spaces and tabs trimmed.
    dialog.BBSave->click();

    const MRulerItem saved{"0.0125", "0.02", "mm", "mm"};
    EXPECT_EQ(Param().GetRulerNames(), std::vector<std::string>{"Scope A"});
    EXPECT_EQ(Param().GetRuler("Scope A"), saved);
    // Each direction's value and unit is a separate record, keyed by the ruler's name.
    EXPECT_EQ(StoredRecord("RULERVALUEHORI", "Scope A"), "0.0125");
    EXPECT_EQ(StoredRecord("RULERVALUEVERT", "Scope A"), "0.02");
    EXPECT_EQ(StoredRecord("RULERUNITHORI", "Scope A"), "mm");
    EXPECT_EQ(StoredRecord("RULERUNITVERT", "Scope A"), "mm");
    EXPECT_EQ(Rows(), std::vector<std::string>{"Scope A|0.0125 mm/px|0.02 mm/px"});
    EXPECT_EQ(dialog.EditName->text(), "  Scope A\t ") << "the name stays for the operator";

    dialog.BBSave->click();
    // The name is listed now, so pressing Save again is refused.
    EXPECT_EQ(Status(), "Ruler Name Has Exists");
}

TEST_F(RulerManager, UseAndDeleteWithoutAChoiceAskForOneOnlyWhenThereIsAChoice)
{
    TFormRule& dialog = ShowDialog();
    dialog.BBLoad->click();
    dialog.BBDelete->click();
    EXPECT_EQ(Status(), "") << "an empty list asks for nothing";

    StoreRuler("A", {"0.01", "0.01", "mm", "mm"});
    ShowDialog();
    dialog.BBLoad->click();
    EXPECT_EQ(Status(), "Please Choose From List");
    EXPECT_FALSE(dialog.RulerChanged);
    // A click with no position lands at the viewport's centre. The Delete refusal that follows
    // shows that this click chose no row.
    QTest::mouseClick(dialog.ListViewRulers->viewport(), Qt::LeftButton);
    EXPECT_EQ(Status(), "") << "a click in the list clears the message";
    dialog.BBDelete->click();
    EXPECT_EQ(Status(), "Please Choose From List");
    EXPECT_EQ(Param().GetRulerNames(), std::vector<std::string>{"A"});
}

TEST_F(RulerManager, UsePutsTheRulerIntoForceAtOnce)
{
    StoreRuler("A", {"0.0125", "0.025", "mm", "mm"});
    // The calibration value is set in memory only, so the "0" checked below shows that Use reset
    // it.
    Param().SetText(OPT_RULE_CALIB_VALUE, "0.3", false);
    TFormRule& dialog = ShowDialog();
    SelectRow("A");
    dialog.BBLoad->click();

    EXPECT_TRUE(dialog.RulerChanged);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(dialog.LabelValueHori->text(), "0.0125 mm/px");
    EXPECT_EQ(dialog.LabelValueVert->text(), "0.025 mm/px");
    // Use writes the four ruler options and resets the calibration value, both in memory and in
    // the store.
    const std::pair<int, const char*> written[] = {{OPT_RULE_VALUE_HORI, "0.0125"},
                                                   {OPT_RULE_VALUE_VERT, "0.025"},
                                                   {OPT_RULE_UNIT_HORI, "mm"},
                                                   {OPT_RULE_UNIT_VERT, "mm"},
                                                   {OPT_RULE_CALIB_VALUE, "0"}};
    for (const auto& [id, value] : written) {
        EXPECT_EQ(Option(id), value) << id;
        EXPECT_EQ(StoredRecord("DEFAULT", std::to_string(id)), value) << id;
    }
}

TEST_F(RulerManager, UseRefusesValuesNoCalibrationGivesAndKeepsTheCurrentRuler)
{
    struct Case {
        const char* Hori;
        const char* Vert;
        bool Used;
    };
    // Values from 1e-9 up to 1e9 per pixel are accepted, both ends included, and a zero vertical
    // value is allowed. A value outside that range in either direction refuses the whole ruler.
    const Case cases[] = {
        {"1e300", "1e-300", false},
        {"0.01", "1e-300", false},
        {"2e9", "0.01", false},  // above 1e9 per pixel
        {"0.01", "1e-10", false}, // below 1e-9 per pixel
        {"1e9", "1e-9", true},
        {"0.02", "0", true}, // no vertical ruler: one direction in force
    };
    for (const Case& c : cases) {
        SetCurrent("0.01", "mm", "0.01", "mm");
        // The horizontal value is also written to the store, so a refused Use can be checked
        // against the store as well.
        Param().SetText(OPT_RULE_VALUE_HORI, "0.01", true);
        StoreRuler("Edited", {c.Hori, c.Vert, "mm", "mm"});
        TFormRule& dialog = ShowDialog();
        // The dialog carries over from the previous case, so the flag is reset before each Use.
        dialog.RulerChanged = false;
        SelectRow("Edited");
        dialog.BBLoad->click();

        EXPECT_EQ(dialog.RulerChanged, c.Used) << c.Hori << " / " << c.Vert;
        EXPECT_EQ(Status(), c.Used ? "" : "Invalid Input") << c.Hori << " / " << c.Vert;
        EXPECT_EQ(Option(OPT_RULE_VALUE_HORI), c.Used ? c.Hori : "0.01") << c.Hori << " / " << c.Vert;
        EXPECT_EQ(StoredRecord("DEFAULT", std::to_string(OPT_RULE_VALUE_HORI)), c.Used ? c.Hori : "0.01");
        EXPECT_EQ(Option(OPT_RULE_VALUE_VERT), c.Used ? c.Vert : "0.01") << c.Hori << " / " << c.Vert;
    }
}

TEST_F(RulerManager, SaveRefusesANameTheStoreCannotHoldWhole)
{
    // Restarts the program on a Firebird store that holds the ruler name as bytes.
    RestartOnByteWideServerStore();
    SetCurrent("0.01", "mm", "0.01", "mm");
    std::string name;
    for (int i = 0; i < 20; ++i)
        name += "镜";
    TFormRule& dialog = ShowDialog();
    dialog.EditName->setText(QString::fromStdString(name));
    dialog.BBConfirm->setFocus();
    dialog.BBSave->click();

    EXPECT_EQ(Status(), "Ruler name too long: the settings keep only 16 characters of it");
    EXPECT_EQ(dialog.focusWidget(), dialog.EditName);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Param().GetRulerNames().empty());
    // Every row still in the server table is a DEFAULT record, so no ruler record was written.
    for (const auto& row : ServerTableConnection("Config/Config.fdb").Rows())
        EXPECT_EQ(row[0], "DEFAULT") << "no ruler record, under a cut name or another";

    // 16 characters of 3 bytes each is 48 bytes, and a name of that length is accepted.
    dialog.EditName->setText(QString::fromStdString(name.substr(0, 16 * 3)));
    dialog.BBSave->click();
    EXPECT_EQ(Rows().size(), 1u) << "a name that fits is stored";
}

TEST_F(RulerManager, NameAsLongAsTheNameBoxTakesIsKeptWholeAndDeletedForGood)
{
    // 37 characters of three bytes each, plus "10x".
    std::string name; // 40 characters, the longest the name box takes
    for (int i = 0; i < 37; ++i)
        name += "镜";
    name += "10x";
    // Destroys the forms and singletons and starts again, so everything shown afterwards has been
    // read back from the store.
    const auto restart = [this] {
        DestroyForms();
        ResetSingletons();
        StartForms();
    };
    // The same steps run once with an XML store and once with a .dat store. An empty XML file is
    // created first so the program picks the XML store.
    for (const char* store : {"Config.xml", "Config.dat"}) {
        DestroyForms();
        ResetSingletons();
        QDir("Config").removeRecursively();
        QDir().mkdir("Config");
        if (std::string(store) == "Config.xml")
            AppendXmlConfigRecords({});
        StartForms();
        SetCurrent("0.01", "mm", "0.01", "mm");
        TFormRule& dialog = ShowDialog();
        // The box's length limit drops the 41st character, and the check below sees exactly the 40
        // that were kept.
        dialog.EditName->insert(QString::fromStdString(name) + QString::fromUtf8("镜")); // as pasted
        EXPECT_EQ(dialog.EditName->text().toStdString(), name) << store;
        dialog.BBSave->click();
        dialog.BBSave->click(); // listed now: refused, nothing written twice

        restart();
        // The store file of that pass exists, which shows the ruler went to the intended kind of
        // store.
        EXPECT_TRUE(QFile::exists(QString("Config/") + store));
        ShowDialog();
        EXPECT_EQ(Rows(), std::vector<std::string>{name + "|0.01 mm/px|0.01 mm/px"}) << store;
        SelectRow(QString::fromStdString(name));
        {
            // Yes confirms the deletion, and the second restart checks it was removed from the
            // store and not only from memory.
            ModalAnswers answers({ModalAnswers::Press(QMessageBox::Yes)});
            Dialog().BBDelete->click();
            ASSERT_TRUE(answers.AllAnswered());
        }
        restart();
        ShowDialog();
        EXPECT_TRUE(Rows().empty()) << "deleted for good from " << store;
    }
}

TEST_F(RulerManager, DoubleClickOnARowUsesIt)
{
    StoreRuler("A", {"0.5", "0.5", "um", "um"});
    TFormRule& dialog = ShowDialog();
    QWidget* list = dialog.ListViewRulers->viewport();
    // Centre of the first row, in viewport coordinates.
    const QPoint row = dialog.ListViewRulers->visualItemRect(dialog.ListViewRulers->topLevelItem(0)).center();
    // As Qt delivers a double click: the second press comes as the double-click event.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The presses carry the left button in the buttons state, and the releases carry none, as
        // the real events would.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(row), QPointF(list->mapToGlobal(row)), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &event);
    }
    EXPECT_TRUE(dialog.RulerChanged);
    EXPECT_EQ(Option(OPT_RULE_UNIT_VERT), "um");
}

TEST_F(RulerManager, DeleteAsksFirstAndOnlyYesDeletes)
{
    StoreRuler("A", {"0.01", "0.01", "mm", "mm"});
    StoreRuler("B", {"0.02", "0.02", "mm", "mm"});
    TFormRule& dialog = ShowDialog();
    SelectRow("A");
    QString question;
    {
        // Answering No records the question's text and leaves both rulers in place.
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::No, &question)});
        dialog.BBDelete->click();
        ASSERT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(question, "Confirm Delete Ruler'A'");
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(StoredRecord("RULERVALUEHORI", "A"), "0.01");

    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Yes)});
    dialog.BBDelete->click();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(Rows(), std::vector<std::string>{"B|0.02 mm/px|0.02 mm/px"});
    EXPECT_EQ(Param().GetRulerNames(), std::vector<std::string>{"B"});
    // Once A is deleted, all four of its records are gone from the store.
    for (const char* key : {"RULERVALUEHORI", "RULERVALUEVERT", "RULERUNITHORI", "RULERUNITVERT"})
        EXPECT_EQ(StoredRecord(key, "A"), "") << key;
    EXPECT_TRUE(dialog.ListViewRulers->selectedItems().isEmpty()) << "the next row waits for a choice";
}

TEST_F(RulerManager, ClearAsksFirstAndYesEndsTheCurrentRuler)
{
    SetCurrent("0.01", "mm", "0.01", "mm");
    TFormRule& dialog = ShowDialog();
    QString question;
    {
        // No leaves the ruler in force: the count stays 2 and nothing is marked as changed.
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::No, &question)});
        dialog.BBClear->click();
        ASSERT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(question, "Confirm Clear Current Ruler");
    EXPECT_FALSE(dialog.RulerChanged);
    EXPECT_EQ(dialog.RulerCount, 2);

    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Yes)});
    dialog.BBClear->click();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(dialog.RulerChanged);
    EXPECT_EQ(dialog.RulerCount, 0);
    EXPECT_EQ(dialog.LabelValueHori->text(), "");
    // Clearing sets both values to "0" and both units to an empty text, in memory and in the
    // store.
    EXPECT_EQ(Option(OPT_RULE_VALUE_HORI), "0");
    EXPECT_EQ(Option(OPT_RULE_UNIT_VERT), "");
    EXPECT_EQ(StoredRecord("DEFAULT", std::to_string(OPT_RULE_VALUE_VERT)), "0");

    // The flag is reset so that a third Clear, now without a ruler, can be seen to change nothing.
    dialog.RulerChanged = false;
    dialog.BBClear->click(); // no ruler: no question (an unexpected one fails the test)
    EXPECT_FALSE(dialog.RulerChanged);
}

// ---- The main window's ruler-management command ----

TEST_F(RulerManager, LoadedRulerIsWhatTheMainWindowMeasuresWith)
{
    StoreRuler("Fine", {"0.01", "0.01", "mm", "mm"});
    // A line from x 100 to x 200 is 100 px long. At 0.01 mm per pixel that becomes 1 mm.
    MLine* line = FormMeasure->AddShape(MLine::Create(FormMeasure->ImagePaint->Canvas(), 100, 100, 200, 100));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetResults().back(), (MItem{"Length", "100 px"}));

    // The handler runs inside FormRule's modal loop: it picks the ruler, uses it and closes the
    // dialog with Confirm.
    ModalAnswers answers({[](QWidget* modal) {
        ASSERT_EQ(modal, FormRule);
        SelectRow("Fine");
        FormRule->BBLoad->click();
        FormRule->BBConfirm->click();
    }});
    FormMeasure->MenuRuleEdit->trigger();
    ASSERT_TRUE(answers.AllAnswered());

    // The main window takes the loaded horizontal value as its scale.
    EXPECT_EQ(Option(OPT_RULE_SCALE), "0.01");
    EXPECT_EQ(line->GetResults().back(), (MItem{"Length", "1 mm"}));
}

TEST_F(RulerManager, LoadedRulersInTwoUnitsLeaveTheWorkspaceUncalibratedWithAWarning)
{
    // Units of mm and um in the two directions make the main window drop the scale and warn
    // instead.
    StoreRuler("Mixed", {"0.01", "0.5", "mm", "um"});
    ModalAnswers answers({[](QWidget*) {
        SelectRow("Mixed");
        FormRule->BBLoad->click();
        FormRule->BBConfirm->click();
    }});
    FormMeasure->MenuRuleEdit->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_FALSE(Param().HasScale());
    EXPECT_EQ(FormMeasure->StatusPanels[2]->text(), "Horizontal And Vertical Unit Not The Same");
}

TEST_F(RulerManager, ClosingWithoutAChangeLeavesTheWorkspaceAsItWas)
{
    // A current ruler in memory that was never applied: only a change in the
    // dialog applies the current ruler anew.
    SetCurrent("0.01", "mm", "0.01", "mm");
    ModalAnswers answers({[](QWidget*) { FormRule->BBConfirm->click(); }});
    FormMeasure->MenuRuleEdit->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // Confirm without a Use or Clear leaves the flag off, so the main window applies nothing and
    // keeps no scale.
    EXPECT_FALSE(FormRule->RulerChanged);
    EXPECT_FALSE(Param().HasScale());
}

} // namespace
