// The numeric entry window, the preset shapes and the constructions on the
// real main window: typed values rebuilding the selected shape, the window
// following the selection and its view switch, presets from the Shape menu,
// and constructions from the pop-up menu and the window's links.
#include "PaintBoxInput.h"
#include "tests/support/ConfigFile.h"
#include "tests/support/ModalAnswers.h"

#include "shapes/MCircle.h"
#include "shapes/MEllipse.h"
#include "shapes/MPoint.h"
#include "shapes/MRect.h"
#include "shapes/MRelation.h"
#include "workspace/MDigit.h"

#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <clocale>

namespace {

class QuorvexDigitTest : public PaintBoxTest {
protected:
    // Every label text the tests compare is English, and the numeric window starts switched on so
    // that its edits and links exist for each test.
    void SetUp() override
    {
        PaintBoxTest::SetUp();
        Form->SetLanguage(LAN_ENGLISH, false);
        Form->SetViewOption(OPT_VIEW_DIGIT, true);
    }

    MShape* AddPoint(TPoint at)
    {
        // The point's selected flag is cleared as soon as it joins the document, so only the
        // test's own click selects it.
        MShape* point = Form->AddShape(MPoint::Create(Form->ImagePaint->Canvas(), at.x, at.y));
        point->selected = false;
        return point;
    }

    // Types the text into the edit as the operator would, then Enter.
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Selecting all first makes the keys replace the edit's current value instead of being
        // appended to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Enter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }

    // Y in the numeric window counts from the bottom of the picture, so expected values are
    // converted through this height: a point at screen y 200 reads Height() - 200.
    int Height() const { return Form->ImagePaint->Height(); }

    // The visible items of the pop-up menu after it opened, from the one
    // after Delete on.
    std::vector<std::string> PopupItemsAfterDelete()
    {
        // Opening the menu is what sets which construction items are visible, so the actions are
        // read only after this call.
        Form->PopupMenuImagePopup();
        const QList<QAction*> actions = Form->PopupMenuImage->actions();
        std::vector<std::string> items;
        // Hidden items are skipped and separators are recorded as "-", so a line yields {"-",
        // "Create Mid-Point", "Create Perpendicular Bisector"} and a point yields an empty list.
        for (auto item = std::find(actions.begin(), actions.end(), Form->PMDelete) + 1; item < actions.end(); ++item) {
            if ((*item)->isVisible())
                items.push_back((*item)->isSeparator() ? "-" : (*item)->text().toStdString());
        }
        return items;
    }
};

TEST_F(QuorvexDigitTest, AWindowWidenedForItsLabelsAtTheScreensRightEdgeStaysOnTheScreen)
{
    const QRect room = FormDigit->screen()->availableGeometry();
    // The window's outer frame is placed flush against the right edge of the screen's available
    // area, 100 pixels below its top.
    FormDigit->move(room.right() + 1 - FormDigit->frameGeometry().width(), room.top() + 100);
    const int designedWidth = FormDigit->width();
    // A scale of 0.01 with the unit "inch" gives labels longer than the designed width allows,
    // which forces the window to widen.
    MParam::GetInstance()->SetDouble(OPT_RULE_SCALE, 0.01, false);
    MParam::GetInstance()->SetText(OPT_RULE_UNIT, "inch", false);
    Input->Click({200, 200}); // nothing there
    MShape* point = AddPoint({100, 100});
    Input->Click({100, 100});
    ASSERT_EQ(Form->Selected, point);
    EXPECT_GT(FormDigit->width(), designedWidth) << FormDigit->LabelPointX->text().toStdString();
    // The widened window is expected to have shifted left rather than grown past the screen's
    // right edge.
    EXPECT_LE(FormDigit->frameGeometry().right(), room.right());
}

TEST_F(QuorvexDigitTest, TypedCoordinatesMoveTheSelectedPointInPixelsWithYFromTheBottom)
{
    MShape* point = AddPoint({100, 200});
    Input->Click({100, 200});
    ASSERT_EQ(Form->Selected, point);
    EXPECT_EQ(FormDigit->EditPointX->text(), "100");
    // X is shown in pixels as it is; Y is measured up from the bottom edge.
    EXPECT_EQ(FormDigit->EditPointY->text(), QString::number(Height() - 200));

    Type(FormDigit->EditPointX, "150");
    Type(FormDigit->EditPointY, "50");
    // One Enter on the Y edit applies both typed values together: X 150 and Y 50 from the bottom
    // put the point at (150, Height() - 50).
    Enter(FormDigit->EditPointY);
    EXPECT_EQ(point->p1, (TPoint{150, Height() - 50}));
    EXPECT_EQ(FormDigit->EditPointY->text(), "50") << "refilled from the moved point";
    EXPECT_EQ(Form->Selected, point);
}

TEST_F(QuorvexDigitTest, TypedLengthAndAngleInMillimetresRebuildTheLine)
{
    // 0.01 mm a pixel: the 100-pixel line below reads as 1 mm.
    Form->Param->SetDouble(OPT_RULE_SCALE, 0.01, false);
    Form->Param->SetText(OPT_RULE_UNIT, "mm", false);
    MShape* line = AddLine({100, 100}, {200, 100});
    Input->Click({150, 100});
    ASSERT_EQ(Form->Selected, line);
    EXPECT_EQ(FormDigit->LabelLength1->text(), "Length[mm]");
    EXPECT_EQ(FormDigit->EditLength1->text(), "1");

    // 0.5 mm is 50 pixels. At 90 degrees the line turns about its mid-point (150, 100), so its
    // ends go 25 pixels above and below it: (150, 125) and (150, 75).
    Type(FormDigit->EditLength1, "0.5");
    Type(FormDigit->EditAngle1, "90"); // upwards on the screen
    FormDigit->BBApply->click();
    EXPECT_EQ(line->p1, (TPoint{150, 125}));
    EXPECT_EQ(line->p2, (TPoint{150, 75}));
    EXPECT_EQ(Form->Selected->GetResults().back().value, "0.5 mm");
}

// At 0.1 mm a pixel "0.3" divides to 2.9999999999999996 pixels in binary;
// typed as a width it is still 3 pixels, halved by rounding and doubled: 4.
TEST_F(QuorvexDigitTest, TypedWidthsAndHeightsInMillimetresAreTheNumbersTheyRead)
{
    // 0.1 mm a pixel: the 40 x 40 rectangle centred on (120, 120) reads 4 by 4 mm.
    Form->Param->SetDouble(OPT_RULE_SCALE, 0.1, false);
    Form->Param->SetText(OPT_RULE_UNIT, "mm", false);
    MShape* rect = Form->AddShape(MRect::Create(Form->ImagePaint->Canvas(), 100, 100, 140, 140));
    rect->selected = false;
    // The click lands on the rectangle's left edge, at its vertical middle.
    Input->Click({100, 120});
    ASSERT_EQ(Form->Selected, rect);
    EXPECT_EQ(FormDigit->LabelLength1->text(), "Width[mm]");

    Type(FormDigit->EditLength1, "0.3");
    Type(FormDigit->EditLength2, "0.7");
    // Width 0.3 gives 3 pixels, half 1.5 rounds to 2, so x spans 118..122. Height 0.7 gives 7
    // pixels, half 3.5 rounds to 4, so y spans 116..124. The fields then read 0.4 and 0.8.
    Enter(FormDigit->EditLength2);
    EXPECT_EQ(rect->p1, (TPoint{118, 116}));
    EXPECT_EQ(rect->p2, (TPoint{122, 124}));
    EXPECT_EQ(FormDigit->EditLength1->text(), "0.4") << "refilled from the rebuilt rectangle";
    EXPECT_EQ(FormDigit->EditLength2->text(), "0.8");
}

TEST_F(QuorvexDigitTest, TypedPresetEllipseTakesItsAxesAsTheNumbersTheyRead)
{
    Form->Param->SetDouble(OPT_RULE_SCALE, 0.1, false);
    Form->Param->SetText(OPT_RULE_UNIT, "mm", false);
    // The answer runs inside the preset dialog while it is modal. At 0.1 mm a pixel, 20 and 10 mm
    // place the centre at x 200 and at 100 pixels up from the bottom.
    ModalAnswers answers({[](QWidget* modal) {
        auto* dialog = qobject_cast<TFormDigit*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->LabelLength1->text(), "Horizontal Length[mm]");
        dialog->EditPointX->setText("20");
        dialog->EditPointY->setText("10");
        dialog->EditLength1->setText("0.7");
        dialog->EditLength2->setText("1.9");
        dialog->BBConfirm->click();
    }});
    Form->MenuPresetEllipse->trigger();
    // This fails if the preset dialog never opened, which would leave the answer unused.
    ASSERT_TRUE(answers.AllAnswered());
    ASSERT_EQ(Form->ShapeList.size(), 1U);
    const auto* ellipse = dynamic_cast<const MEllipse*>(Form->ShapeList.back());
    ASSERT_NE(ellipse, nullptr);
    const int y = Height() - 100;
    // Axes of 7 and 19 pixels have halves 3.5 and 9.5, which round to 4 and 10, giving x 196..204
    // and y ± 10.
    EXPECT_EQ(ellipse->bounds, (TRect{196, y - 10, 204, y + 10})) << "axes of 7 and 19 pixels, halves rounded";
}

// Pixels that do not fit the coordinates would wreck the shape (a line's
// ends pinned at the coordinate range, far off the picture): the values are
// refused, the line stays as it was and the window shows its values again.
TEST_F(QuorvexDigitTest, AHugeTypedValueLeavesTheShapeAsItWas)
{
    // At 0.0005 mm a pixel, 99999999999999 mm comes to about 2e17 pixels, which is far past the
    // range of a pixel coordinate.
    Form->Param->SetDouble(OPT_RULE_SCALE, 0.0005, false);
    Form->Param->SetText(OPT_RULE_UNIT, "mm", false);
    MShape* line = AddLine({100, 100}, {200, 100});
    Input->Click({150, 100});
    ASSERT_EQ(Form->Selected, line);
    // The same value is tried as a coordinate and as a length. Each must leave the line untouched
    // and be replaced by the line's own value.
    for (QLineEdit* edit : {FormDigit->EditPointX, FormDigit->EditLength1}) {
        const QString before = edit->text();
        Type(edit, "99999999999999");
        Enter(edit);
        EXPECT_EQ(line->p1, (TPoint{100, 100})) << edit->objectName().toStdString();
        EXPECT_EQ(line->p2, (TPoint{200, 100})) << edit->objectName().toStdString();
        EXPECT_EQ(edit->text(), before) << "refilled from the line";
    }
    EXPECT_EQ(Form->Selected, line);
}

TEST_F(QuorvexDigitTest, CommaTypedUnderAGermanLocaleIsADecimalPoint)
{
    // Qt's default locale is always switched to German. The C library's numeric locale switches
    // only if that locale is installed, and cGerman records whether it did.
    QLocale::setDefault(QLocale(QLocale::German));
    const bool cGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    Form->Param->SetDouble(OPT_RULE_SCALE, 0.01, false);
    Form->Param->SetText(OPT_RULE_UNIT, "mm", false);
    MShape* point = AddPoint({100, 200});
    Input->Click({100, 200});
    EXPECT_EQ(FormDigit->EditPointX->text(), "1") << "shown with a point whatever the locale";

    Type(FormDigit->EditPointX, "2,5");
    // The comma is turned into a point as it is typed, before Enter.
    EXPECT_EQ(FormDigit->EditPointX->text(), "2.5");
    Enter(FormDigit->EditPointX);
    // 2.5 mm at 0.01 mm a pixel is 250 pixels.
    EXPECT_EQ(point->p1.x, 250) << (cGerman ? "C library German too" : "Qt's locale German only");

    // Both locales go back to C, so that later tests parse numbers with a point.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

TEST_F(QuorvexDigitTest, ARelationShownIsNeverWrittenBack)
{
    MShape* a = AddPoint({100, 100});
    MShape* b = AddPoint({200, 100});
    a->selected = b->selected = true;
    // Two selected points joined by a relation make the relation the shape the window shows.
    Form->Document.SetSelectedRelation(MRelation::Create(a, b, Form->ImagePaint->Canvas()));
    Form->ShowRelationValues();
    ASSERT_EQ(Form->DigitShape, Form->SelectedRelation);
    EXPECT_FALSE(FormDigit->EditPointX->isEnabled());
    EXPECT_FALSE(FormDigit->BBApply->isVisible());

    FormDigit->EditPointX->setText("1");
    // Calling ApplyFields directly, with text in a disabled edit, must still leave both points
    // where they were.
    FormDigit->ApplyFields();
    EXPECT_EQ(a->p1, (TPoint{100, 100}));
    EXPECT_EQ(b->p1, (TPoint{200, 100}));
}

TEST_F(QuorvexDigitTest, WindowFollowsItsViewSwitchAndTheSelection)
{
    MShape* point = AddPoint({100, 200});
    Input->Click({100, 200});
    EXPECT_EQ(FormDigit->windowTitle(), "Params - P1");

    // Closing the window is treated like switching off its view: the menu check is cleared.
    FormDigit->close();
    EXPECT_FALSE(Form->MenuViewDigit->isChecked()) << "its close box switches it off";
    EXPECT_FALSE(FormDigit->isVisible());

    // The point is moved directly, bypassing the window, so the reopened window must read the
    // shape's current value rather than a cached one.
    point->p1 = {120, 200};
    Form->MenuViewDigit->trigger();
    EXPECT_TRUE(FormDigit->isVisible());
    EXPECT_EQ(FormDigit->EditPointX->text(), "120") << "opens with the current shape's values";

    Input->Click({400, 400}); // nothing there
    EXPECT_EQ(FormDigit->windowTitle(), "Params");
    EXPECT_FALSE(FormDigit->EditPointX->isVisible());
}

TEST_F(QuorvexDigitTest, PresetCancelledOrConfirmedUntouchedAddsNothing)
{
    // Two answers are tried: Cancel, and Confirm with the fields left as shown. Each gets its own
    // ModalAnswers for its own trigger of the preset.
    for (const auto& answer : {ModalAnswers::Cancel(), ModalAnswers::Answer([](QWidget* modal) {
             qobject_cast<TFormDigit*>(modal)->BBConfirm->click();
         })}) {
        ModalAnswers answers({answer});
        Form->MenuPresetLine->trigger();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_TRUE(Form->ShapeList.empty());
        EXPECT_EQ(Form->Selected, nullptr);
        EXPECT_EQ(Form->Mode, MODE_SELECT);
    }
}

TEST_F(QuorvexDigitTest, TypedPresetLineJoinsTheDocumentSelected)
{
    MShape* other = AddLine({10, 10}, {60, 10});
    other->selected = true;
    // A half-drawn line of the line tool is dropped first.
    Form->MenuLineClick();
    Input->Click({300, 300});
    std::vector<std::string> rows;
    ModalAnswers answers({[&rows](QWidget* modal) {
        auto* dialog = qobject_cast<TFormDigit*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Preset - Line");
        for (QLabel* label : {dialog->LabelPointX, dialog->LabelPointY, dialog->LabelLength1, dialog->LabelAngle1})
            rows.push_back(label->isVisible() ? label->text().toStdString() : "hidden");
        // A line preset has no second length; the angle row stays, and its untouched default gives
        // a horizontal line.
        EXPECT_FALSE(dialog->LabelLength2->isVisible());
        dialog->EditPointX->setText("200");
        dialog->EditPointY->setText("100");
        dialog->EditLength1->setText("60");
        dialog->BBConfirm->click();
    }});
    Form->MenuPresetLine->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(rows, (std::vector<std::string>{"Mid-Point - X[px]", "Mid-Point - Y[px]", "Length[px]", "Angle[°]"}));
    ASSERT_EQ(Form->ShapeList.size(), 2U) << "the half-drawn line is gone, the preset is in";
    MShape* line = Form->ShapeList.back();
    // The earlier line is L1, so the preset is named L2.
    EXPECT_EQ(line->GetDisplayName(), "L2");
    // Mid-point x 200 with length 60 puts the ends at x 170 and 230, at 100 pixels up from the
    // bottom.
    EXPECT_EQ(line->p1, (TPoint{170, Height() - 100}));
    EXPECT_EQ(line->p2, (TPoint{230, Height() - 100}));
    EXPECT_EQ(Form->Selected, line);
    EXPECT_TRUE(line->selected);
    EXPECT_FALSE(other->selected);
    EXPECT_EQ(Form->Mode, MODE_SELECT);
    EXPECT_EQ(FormDigit->windowTitle(), "Params - L2");
}

TEST_F(QuorvexDigitTest, LineOffersTwoConstructionsInThePopupAndTheWindow)
{
    MShape* line = AddLine({100, 100}, {200, 100});
    Input->Click({150, 100});
    ASSERT_EQ(Form->Selected, line);
    EXPECT_EQ(PopupItemsAfterDelete(),
              (std::vector<std::string>{"-", "Create Mid-Point", "Create Perpendicular Bisector"}));
    EXPECT_EQ(FormDigit->SBFunction1->text(), "Create Mid-Point");
    EXPECT_EQ(FormDigit->SBFunction2->text(), "Create Perpendicular Bisector");
    EXPECT_TRUE(FormDigit->SBFunction2->isVisible());

    // The bisector from the window's link: the new line is selected and shown.
    FormDigit->SBFunction2->click();
    ASSERT_EQ(Form->ShapeList.size(), 2U);
    MShape* bisector = Form->ShapeList.back();
    EXPECT_EQ(bisector->GetDisplayName(), "L2");
    EXPECT_EQ(Form->Selected, bisector);
    EXPECT_FALSE(line->selected);
    EXPECT_EQ(FormDigit->windowTitle(), "Params - L2");

    // The midpoint from the pop-up menu of the new line: a point, which
    // offers nothing further.
    Form->PMCreate1->trigger();
    ASSERT_EQ(Form->ShapeList.size(), 3U);
    MShape* midpoint = Form->ShapeList.back();
    EXPECT_EQ(midpoint->p1, (TPoint{150, 100}));
    EXPECT_EQ(Form->Selected, midpoint);
    EXPECT_TRUE(PopupItemsAfterDelete().empty());
    // With nothing to offer, the window's first link is hidden as well.
    EXPECT_FALSE(FormDigit->SBFunction1->isVisible());
}

TEST_F(QuorvexDigitTest, RelationShownOffersItsConstructionsAndKeepsItsShapes)
{
    MShape* point = AddPoint({150, 50});
    MShape* line = AddLine({100, 100}, {200, 100});
    point->selected = line->selected = true;
    // The point sits 50 pixels above the middle of the line, so the foot of its perpendicular is
    // (150, 100).
    Form->Document.SetSelectedRelation(MRelation::Create(point, line, Form->ImagePaint->Canvas()));
    Form->ShowRelationValues();
    ASSERT_EQ(Form->DigitShape, Form->SelectedRelation);
    const std::vector<std::string> items = PopupItemsAfterDelete();
    ASSERT_EQ(items.size(), 3U) << "the foot of the perpendicular and the perpendicular itself";
    // items[0] is the separator, so items[1] is the first construction, the same as the window's
    // first link.
    EXPECT_EQ(items[1], FormDigit->SBFunction1->text().toStdString());

    Form->PMCreate1->trigger();
    ASSERT_EQ(Form->ShapeList.size(), 3U);
    MShape* foot = Form->ShapeList.back();
    EXPECT_EQ(foot->GetKind(), KIND_POINT);
    EXPECT_EQ(foot->p1, (TPoint{150, 100}));
    EXPECT_EQ(Form->Selected, foot);
    EXPECT_EQ(point->p1, (TPoint{150, 50})) << "the relation's shapes stay as they were";
    EXPECT_EQ(line->p1, (TPoint{100, 100}));
}

// A circle of no size, a dot, apart from a circle: the tangents from the dot.
TEST_F(QuorvexDigitTest, ADotAndACircleOfferTheTangentsFromTheDot)
{
    // Bounds with no extent give a zero-radius circle at (100, 100). The circle beside it is
    // centred on (130, 100) with radius 10.
    MShape* dot = Form->AddShape(MCircle::Create(Form->ImagePaint->Canvas(), {100, 100, 100, 100}));
    MShape* circle = Form->AddShape(MCircle::Create(Form->ImagePaint->Canvas(), {120, 90, 140, 110}));
    dot->selected = circle->selected = true;
    Form->Document.SetSelectedRelation(MRelation::Create(dot, circle, Form->ImagePaint->Canvas()));
    Form->ShowRelationValues();
    ASSERT_EQ(Form->DigitShape, Form->SelectedRelation);
    EXPECT_EQ(PopupItemsAfterDelete(),
              (std::vector<std::string>{"-", "Create Circumscribe Line", "Create Inscribe Line"}));
    EXPECT_TRUE(FormDigit->SBFunction1->isVisible());

    FormDigit->SBFunction1->click();
    ASSERT_EQ(Form->ShapeList.size(), 4U) << "two tangents";
    for (MShape* tangent : {Form->ShapeList[2], Form->ShapeList[3]}) {
        EXPECT_EQ(tangent->GetKind(), KIND_LINE);
        EXPECT_EQ(tangent->p1, (TPoint{100, 100})) << "from the dot";
        // Distance d = 30 and radius r = 10 put the contact points at x = 130 - r²/d ≈ 126.67,
        // which rounds to 127. They lie at y = 100 ± r·√(d² − r²)/d ≈ 100 ± 9.43.
        EXPECT_EQ(tangent->p2.x, 127) << "to its point of contact";
    }
    EXPECT_EQ(Form->ShapeList[2]->p2.y + Form->ShapeList[3]->p2.y, 200) << "one either side of the centres' line";
}

TEST_F(QuorvexDigitTest, ConstructionsActOnlyOnTheShapeShown)
{
    MShape* line = AddLine({100, 100}, {200, 100});
    Input->Click({150, 100});
    Input->Click({400, 400}); // the selection is gone; the window's shape is still the line
    ASSERT_EQ(Form->DigitShape, line);
    // Once the line is no longer selected, the menu offers nothing, and a direct call with index 1
    // must not create anything either.
    EXPECT_TRUE(PopupItemsAfterDelete().empty());
    Form->CreateConstruction(1);
    EXPECT_EQ(Form->ShapeList.size(), 1U);
}

} // namespace

namespace {

TEST_F(WorkspaceTest, NumericWindowKeepsItsPlaceAndVisibilityFromRunToRun)
{
    // The stored position packs y * 10000 + x, so the value is y 120 with x 9000. That x lies off
    // the screen, and the view flag starts off.
    StoreOptions({{OPT_POS_DIGIT, std::to_string(120 * 10000 + 9000)}, {OPT_VIEW_DIGIT, "0"}});
    TFormMeasure& form = StartForms();
    EXPECT_FALSE(FormDigit->isVisible());
    EXPECT_FALSE(form.MenuViewDigit->isChecked());
    // A stored x beyond the screen is pulled back so that the window's right side meets the
    // screen's width.
    EXPECT_EQ(FormDigit->x(), form.ScreenWidth - FormDigit->width()) << "placed back at the screen's edge";
    EXPECT_EQ(FormDigit->y(), 120);

    form.MenuViewDigit->trigger();
    // Switched on and then moved to (40, 60), the window must be saved on close as 60 * 10000 + 40
    // = 600040, with its view flag set.
    FormDigit->move(40, 60);
    form.close();
    std::int32_t stored = 0;
    MParam::GetInstance()->GetLong(OPT_POS_DIGIT, stored);
    EXPECT_EQ(stored, 60 * 10000 + 40);
    EXPECT_TRUE(MParam::GetInstance()->BoolValue(OPT_VIEW_DIGIT));
}

} // namespace
