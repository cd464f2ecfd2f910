// The numeric entry window on its own: its rows and captions for each kind of
// value record, its key filters, and what Apply, Enter and OK store.
#include "tests/shapes/ShapeTestSupport.h"
#include "tests/support/ModalAnswers.h"

#include "platform/gui/GuiTypes.h"
#include "shapes/MArc.h"
#include "shapes/MEllipse.h"
#include "shapes/MLine.h"
#include "shapes/MPoint.h"
#include "shapes/MRect.h"
#include "shapes/MRelation.h"
#include "workspace/MDigit.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class MDigitTest : public ShapeFixture {
protected:
    // Fills the window from the shape as the main window does, with the
    // image 480 pixels high.
    void Show(const MShape& shape)
    {
        // Tests call Show more than once on one form, so clearing first hides every row left from
        // an earlier shape. Rows then sees only the rows of this shape.
        form.ClearFields();
        // Y is shown counted from the bottom of this height. A point at y 100 shows Y as 480 - 100
        // = 380.
        form.Data.SetImageHeight(480);
        // The false argument fills the record from the shape's own values. The preset test passes
        // true and gets empty edits.
        ASSERT_TRUE(shape.ToData(form.Data, false));
        // The window title is built from this text, so a point numbered 1 gives "Params - P1".
        form.Data.title = shape.GetDisplayName();
        form.ShowFields();
    }

    // The captions of the rows shown, top to bottom, each checked to stand
    // in its row with its edit beside it.
    std::vector<std::string> Rows()
    {
        // These are all six rows the window can show; each caption is paired with the edit it
        // labels.
        const std::pair<QLabel*, QLineEdit*> rows[] = {
            {form.LabelPointX, form.EditPointX}, {form.LabelPointY, form.EditPointY},
            {form.LabelLength1, form.EditLength1}, {form.LabelLength2, form.EditLength2},
            {form.LabelAngle1, form.EditAngle1}, {form.LabelAngle2, form.EditAngle2}};
        std::vector<std::pair<int, std::string>> shown;
        for (const auto& [label, edit] : rows) {
            // A caption and its edit must be shown or hidden together.
            EXPECT_EQ(label->isVisibleTo(&form), edit->isVisibleTo(&form)) << label->objectName().toStdString();
            if (!label->isVisibleTo(&form))
                continue;
            // Each label stands 4 pixels below the top of its edit.
            EXPECT_EQ(label->y() - 4, edit->y()) << "label and edit of one row";
            shown.emplace_back(edit->y(), label->text().toStdString());
        }
        // Sorting by the edits' y puts the captions in the order they appear on screen, whatever
        // the order of the array.
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> captions;
        for (std::size_t row = 0; row < shown.size(); ++row) {
            // The shown rows must sit at EditTop(0), EditTop(1) and so on, so a shape with fewer
            // rows leaves no gap between them.
            EXPECT_EQ(shown[row].first, TFormDigit::EditTop(int(row))) << shown[row].second;
            captions.push_back(shown[row].second);
        }
        return captions;
    }

    // Turns an edit's text into a std::string so gtest can compare it and print it.
    static std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

    TFormDigit form;
};

TEST_F(MDigitTest, RowsAndCaptionsFollowTheKindOfShape)
{
    // Each case holds a factory, so every shape is built fresh inside the loop and freed at the
    // end of its turn.
    struct Case {
        std::function<std::unique_ptr<MShape>()> make;
        std::vector<std::string> rows;
    };
    // A full circle takes the arc's captions without the two angle rows.
    const Case cases[] = {
        {[] { return MPoint::Create(nullptr, 10, 100); },
         {"Center Point - X[px]", "Center Point - Y[px]"}},
        {[] { return MLine::Create(nullptr, 10, 10, 50, 40); },
         {"Mid-Point - X[px]", "Mid-Point - Y[px]", "Length[px]", "Angle[°]"}},
        {[] { return MRect::Create(nullptr, 10, 10, 50, 40); },
         {"Center Point - X[px]", "Center Point - Y[px]", "Width[px]", "Height[px]"}},
        {[] { return MEllipse::Create(nullptr, {10, 10, 50, 40}); },
         {"Center Point - X[px]", "Center Point - Y[px]", "Horizontal Length[px]", "Vertical Length[px]"}},
        {[] { return MArc::Create(nullptr, {10, 50}, {50, 10}, {90, 50}); },
         {"Circle Center - X[px]", "Circle Center - Y[px]", "Radius[px]", "Begin Angle[°]", "End Angle[°]"}},
        {[this] { return Circle({50, 50}, 40); }, {"Circle Center - X[px]", "Circle Center - Y[px]", "Radius[px]"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<MShape> shape = c.make();
        Show(*shape);
        EXPECT_EQ(Rows(), c.rows) << shape->GetTypeName();
        // RowCount must agree with the number of rows actually shown.
        EXPECT_EQ(form.RowCount, int(c.rows.size()));
        // The floating window offers Apply and hides the Confirm button, which only the preset
        // dialog shows.
        EXPECT_TRUE(form.BBApply->isVisibleTo(&form));
        EXPECT_FALSE(form.BBConfirm->isVisibleTo(&form));
    }
}

TEST_F(MDigitTest, EveryLabelShowsItsWholeTextInEveryLanguage)
{
    Calibrate(0.01, "inch"); // the longest unit name
    std::vector<std::unique_ptr<MShape>> shapes;
    shapes.push_back(MLine::Create(nullptr, 10, 10, 50, 40));
    shapes.push_back(MLine::Create(nullptr, 10, 60, 90, 70));
    shapes.push_back(MPoint::Create(nullptr, 70, 20));
    shapes.push_back(Circle({50, 50}, 40));
    shapes.push_back(Circle({60, 50}, 20));
    shapes.push_back(MArc::Create(nullptr, {10, 50}, {50, 10}, {90, 50}));
    shapes.push_back(MEllipse::Create(nullptr, {10, 10, 50, 40}));
    shapes.push_back(MRect::Create(nullptr, 10, 10, 50, 40));
    // The ASSERT inside this void lambda only leaves the lambda. A null relation fails the test
    // but is simply not pushed.
    const auto relate = [&shapes](std::size_t a, std::size_t b) {
        std::unique_ptr<MRelation> relation = MRelation::Create(shapes[a].get(), shapes[b].get(), nullptr);
        ASSERT_NE(relation, nullptr);
        shapes.push_back(std::move(relation));
    };
    // The indices follow the order of pushes above: 0 and 1 are lines, 2 is the point, 3 and 4 are
    // circles.
    relate(2, 0); // point and line
    relate(0, 1); // two lines
    relate(0, 3); // line and circle
    relate(3, 4); // two circles

    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {form.LabelPointX, form.EditPointX}, {form.LabelPointY, form.EditPointY},
        {form.LabelLength1, form.EditLength1}, {form.LabelLength2, form.EditLength2},
        {form.LabelAngle1, form.EditAngle1}, {form.LabelAngle2, form.EditAngle2}};
    for (const int language : {LAN_ENGLISH, LAN_CHINESE_SIMPLIFIED, LAN_CHINESE_TRADITIONAL}) {
        // The language is set on the shared instance, so the next Show fills in captions in that
        // language.
        MLan::GetInstance()->SetLanguage(language);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            Show(*shapes[i]);
            for (const auto& [label, edit] : rows) {
                if (!label->isVisibleTo(&form))
                    continue;
                const std::string text = label->text().toStdString();
                // The label must be wide enough for the full advance of its text, so no caption is
                // cut.
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << text;
                // The label must end before its edit begins, and the edit must end inside the
                // window.
                EXPECT_LE(label->x() + label->width(), edit->x()) << text;
                EXPECT_LE(edit->x() + edit->width(), form.width()) << text;
            }
        }
    }
    // With nothing to show the window is as designed.
    form.ClearFields();
    // Whatever width the long captions needed, clearing returns this label to its designed width.
    EXPECT_EQ(form.LabelPointX->width(), 113);
}

TEST_F(MDigitTest, ValuesShowYCountedFromTheBottomInTheCalibratedUnit)
{
    const std::unique_ptr<MPoint> point = MPoint::Create(nullptr, 10, 100);
    Show(*point);
    // The point is unnumbered when created and shows as P1.
    EXPECT_EQ(form.windowTitle(), "Params - P1");
    EXPECT_EQ(Text(form.EditPointX), "10");
    EXPECT_EQ(Text(form.EditPointY), "380");

    // At 0.01 mm per pixel, 10 px shows as 0.1 and 380 px as 3.8, and the captions change to [mm].
    Calibrate(0.01, "mm");
    Show(*point);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Center Point - X[mm]", "Center Point - Y[mm]"}));
    EXPECT_EQ(Text(form.EditPointX), "0.1");
    EXPECT_EQ(Text(form.EditPointY), "3.8");
}

TEST_F(MDigitTest, RelationValuesAreReadOnly)
{
    const std::unique_ptr<MPoint> a = MPoint::Create(nullptr, 10, 10);
    const std::unique_ptr<MPoint> b = MPoint::Create(nullptr, 40, 50);
    // The second point is renumbered so the two names in the title differ.
    b->number = 2;
    const std::unique_ptr<MRelation> relation = MRelation::Create(a.get(), b.get(), nullptr);
    Show(*relation);
    // The edit checks below need at least the two coordinate rows.
    ASSERT_GE(form.RowCount, 2);
    EXPECT_EQ(form.windowTitle(), "Params - P1 P2");
    EXPECT_FALSE(form.EditPointX->isEnabled());
    EXPECT_FALSE(form.EditPointY->isEnabled());
    EXPECT_FALSE(form.BBApply->isVisibleTo(&form)) << "no Apply for a relation";

    QSignalSpy applied(&form, &TFormDigit::FieldsApplied);
    // Key code 13 is Enter. For a relation it must not emit FieldsApplied.
    form.EditPointXKeyUp(13);
    EXPECT_EQ(applied.count(), 0) << "Enter does nothing";
}

TEST_F(MDigitTest, KeyFiltersTakeSignedCoordinatesAndUnsignedSizes)
{
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* expected;
    };
    // Coordinate edits take one minus sign, and size and angle edits take none. A second decimal
    // point and any letter are dropped, so "1e1" becomes "11".
    const Case cases[] = {
        {form.EditPointX, "-12.5", "-12.5"},
        {form.EditPointX, "1-2-", "1-2"}, // one minus sign, anywhere
        {form.EditPointX, "1.2.3x", "1.23"},
        {form.EditPointY, "-7", "-7"},
        {form.EditLength1, "-3.5", "3.5"},
        {form.EditAngle1, "-45.5", "45.5"},
        {form.EditAngle2, "4.5.", "4.5"},
        {form.EditLength1, "1e1", "11"}, // no exponent
        {form.EditAngle1, "1E2", "12"},
    };
    for (const Case& c : cases) {
        // Each case types into an emptied edit. keyClicks sends one key at a time, so every
        // character passes the filter.
        c.edit->clear();
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(Text(c.edit), c.expected) << c.edit->objectName().toStdString() << " typed " << c.typed;
    }
    // The angle edits are the shorter ones.
    EXPECT_EQ(form.EditAngle1->maxLength(), 8);
    EXPECT_EQ(form.EditPointX->maxLength(), 14);
}

TEST_F(MDigitTest, ApplyStoresNumbersAndKeepsValuesWhoseTextIsNoNumber)
{
    // A horizontal line from x 10 to 50 has length 40 and angle 0.
    const std::unique_ptr<MLine> line = MLine::Create(nullptr, 10, 10, 50, 10);
    Show(*line);
    QSignalSpy applied(&form, &TFormDigit::FieldsApplied);
    // setText bypasses the key filters, so a lone "." or "-" can be placed in the edits.
    form.EditLength1->setText("80");
    form.EditAngle1->setText(".");
    form.EditPointX->setText("-");
    QTest::keyClick(form.EditLength1, Qt::Key_Return);
    EXPECT_EQ(applied.count(), 1) << "Enter in an edit applies in the floating window";
    // The length is stored as the edited text "80".
    EXPECT_EQ(form.Data.length[0].GetEdit(), "80");
    EXPECT_FALSE(form.Data.angle[0].IsModified()) << "a lone point is no number";
    EXPECT_FALSE(form.Data.point.IsModified()) << "a lone minus sign is no number";

    // The Apply button emits FieldsApplied a second time.
    form.BBApply->click();
    EXPECT_EQ(applied.count(), 2);
}

TEST_F(MDigitTest, PresetDialogStoresOnlyThroughItsOkButton)
{
    // Made modal before filling, the window becomes the preset dialog: Confirm and Cancel shown,
    // Apply hidden.
    form.SetModal(true);
    // The line is built without coordinates. ToData with true leaves every edit empty.
    const std::unique_ptr<MLine> line = std::make_unique<MLine>(nullptr);
    form.ClearFields();
    ASSERT_TRUE(line->ToData(form.Data, true));
    form.Data.title = line->GetTypeName();
    form.ShowFields();
    EXPECT_EQ(form.windowTitle(), "Preset - Line");
    EXPECT_TRUE(form.BBConfirm->isVisibleTo(&form));
    EXPECT_TRUE(form.BBCancel->isVisibleTo(&form));
    EXPECT_FALSE(form.BBApply->isVisibleTo(&form));
    EXPECT_EQ(Text(form.EditLength1), "") << "a preset starts from empty edits";

    QSignalSpy applied(&form, &TFormDigit::FieldsApplied);
    int result = -1;
    // The answer runs while exec is blocking, so it acts on the open dialog and ends it with
    // Confirm.
    ModalAnswers answers({[this](QWidget*) {
        form.EditLength1->setText("25");
        QTest::keyClick(form.EditLength1, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible()) << "Enter neither stores nor closes the preset dialog";
        EXPECT_FALSE(form.Data.IsModified());
        form.BBConfirm->click();
    }});
    result = form.exec();
    EXPECT_TRUE(answers.AllAnswered());
    // OK stores the typed length, and exec returns mrOk.
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form.Data.length[0].GetEdit(), "25");
    // The preset dialog never emits FieldsApplied; its values reach the caller only through Data.
    EXPECT_EQ(applied.count(), 0) << "the preset dialog asks nothing of the main window";
}

TEST_F(MDigitTest, ClearedWindowShowsItsCaptionOnly)
{
    const std::unique_ptr<MLine> line = MLine::Create(nullptr, 10, 10, 50, 10);
    Show(*line);
    // A control that a shape would not show is made visible on purpose, so clearing is seen to
    // hide it too.
    form.SBFunction1->show();
    form.ClearFields();
    EXPECT_EQ(form.windowTitle(), "Params");
    // After clearing, every child but Panel1 is hidden, and the title falls back to "Params".
    for (QWidget* child : form.findChildren<QWidget*>()) {
        if (child != form.Panel1) {
            EXPECT_FALSE(child->isVisibleTo(&form)) << child->objectName().toStdString();
        }
    }
}

} // namespace
