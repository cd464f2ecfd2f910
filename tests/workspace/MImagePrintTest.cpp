// The printed page: its geometry and the magnification it prints at, the
// page image the preview shows, a PDF printed headless, and the print
// options dialog.
#include "PaintBoxInput.h"
#include "tests/support/ModalAnswers.h"

#include "platform/gui/GuiTypes.h"
#include "platform/gui/TBitmap.h"
#include "shapes/MArc.h"
#include "shapes/MLineLine.h"
#include "workspace/MImagePrint.h"
#include "workspace/MImagePrintOption.h"
#include "workspace/MImagePrintPreview.h"

#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Each case divides the target magnification by the real one and scales both sides by that factor.
// A zero or negative factor leaves the size unscaled. 35 over 350 gives 0.1, so 640x480 becomes
// 64x48. Each side is then cut to 5000 on its own, so 3000x2000 at 2 becomes 5000x4000, not a
// proportional size. 100000 by 100000 at 100000 is computed in double and also ends at 5000x5000.
TEST(TFormImagePrintSize, MagnifiedSizeScalesInDoubleAndCutsEachSide)
{
    struct Case {
        int width, height;
        double target, real;
        TSize expected;
    };
    const Case cases[] = {
        {640, 480, 70, 35, {1280, 960}},          // twice the real magnification
        {640, 480, 35, 35, {640, 480}},           // the real one: unscaled
        {640, 480, 0, 35, {640, 480}},            // no set magnification
        {640, 480, 70, 0, {640, 480}},            // no calibration
        {640, 480, -70, 35, {640, 480}},
        {640, 480, 35, 350, {64, 48}},
        {640, 480, 1e9, 1, {5000, 5000}},         // factor cut to 5000, sides to 5000
        {3000, 2000, 2, 1, {5000, 4000}},
        {100000, 100000, 100000, 1, {5000, 5000}}, // once overflowed to a negative size
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFormImagePrint::MagnifiedSize(c.width, c.height, c.target, c.real), c.expected)
            << c.width << "x" << c.height << " at " << c.target << "/" << c.real;
}

class ImagePrintTest : public PaintBoxTest {
protected:
    // English is set so the dialog titles and texts checked below match. Every test starts from a
    // 640x480 picture.
    void SetUp() override
    {
        PaintBoxTest::SetUp();
        Form->SetLanguage(LAN_ENGLISH, false);
        LoadPicture(640, 480);
    }

    void LoadPicture(int width, int height)
    {
        // A solid red picture lets page pixels be told apart from the white page around it.
        TBitmap picture;
        picture.SetSize(width, height);
        picture.Canvas()->Brush.Color = clRed;
        picture.Canvas()->FillRect({0, 0, width, height});
        picture.SaveToFile("Images/Picture.bmp");
        ASSERT_TRUE(Form->LoadImageFile("Images/Picture.bmp"));
    }

    static void Calibrate(double scale, const std::string& unit)
    {
        MParam* param = MParam::GetInstance();
        param->SetDouble(OPT_RULE_SCALE, scale, false);
        param->SetText(OPT_RULE_UNIT, unit, false);
    }

    // The magnification set in the options, with the printer's adjustment.
    static void SetMagnification(const std::string& value, const std::string& adjust)
    {
        MParam* param = MParam::GetInstance();
        // The magnification only counts with OPT_PRINT_MAG switched on. The value and the
        // printer's adjustment are stored as text.
        param->SetBool(OPT_PRINT_MAG, true, false);
        param->SetText(OPT_PRINT_MAG_VALUE, value, false);
        param->SetText(OPT_PRINT_ADJUST, adjust, false);
    }

    // Returns the shared print form that PrintImagePage lays out.
    TFormImagePrint& Page() const { return *FormImagePrint; }
};

TEST_F(ImagePrintTest, SmallPictureIsCentredOnTheLeastPageArea)
{
    Form->PrintImagePage();
    // The 640x480 picture starts at left 30 and top 50; its right and bottom edges are exclusive.
    EXPECT_EQ(Page().PictureRect(), (TRect{30, 50, 670, 530}));
    EXPECT_EQ(Page().Width(), 708);
    EXPECT_EQ(Page().Height(), 610);

    const QImage page = FormImagePrintPreview->Page();
    // The preview's page image is 700x580, while the form's sizes and ImageMain report 708x610.
    ASSERT_EQ(page.size(), QSize(700, 580));
    // The four pixels show the red area begins at (30, 50) and ends at (669, 529), so the
    // bottom-right corner is exclusive.
    EXPECT_EQ(FromQRgb(page.pixel(29, 50)), clWhite);
    EXPECT_EQ(FromQRgb(page.pixel(30, 50)), clRed);
    EXPECT_EQ(FromQRgb(page.pixel(669, 529)), clRed);
    EXPECT_EQ(FromQRgb(page.pixel(670, 530)), clWhite);
    EXPECT_EQ(FormImagePrintPreview->ImageMain->size(), QSize(708, 610));
}

// The highlight of the shape under the mouse lies on the back buffer itself;
// the page takes the picture without it.
TEST_F(ImagePrintTest, ThePageHoldsNoHighlightOfTheShapeUnderTheMouse)
{
    AddLine({100, 100}, {300, 100});
    Form->RedrawImage();
    Form->PrintImagePage();
    const QImage unhovered = FormImagePrintPreview->Page();

    // Moving one pixel below the line still counts as hovering, and the line is repainted in the
    // active colour on the canvas.
    Input->Move({200, 101});
    const TColor active = TColor(MParam::GetInstance()->GetColor(OPT_COLOR_ACTIVE));
    ASSERT_EQ(Form->ImagePaint->Canvas()->Pixels(150, 100), active) << "the line is highlighted";
    Form->PrintImagePage();
    // The page printed while hovering must equal the one printed without hover.
    EXPECT_EQ(FormImagePrintPreview->Page(), unhovered);
}

TEST_F(ImagePrintTest, AttributeAndInformationBlocksAddTheirHeights)
{
    // Twelve summary lines: the point group (3 lines), a separator and the
    // line group (8 lines).
    for (int i = 0; i < 2; ++i)
        Form->AddShape(MLine::Create(Form->ImagePaint->Canvas(), 10, 10 + i, 60, 10 + i));
    for (int i = 0; i < 7; ++i)
        AddLine({10, 100 + 10 * i}, {60, 100 + 10 * i});
    // Each added line adds one summary line, so two more lines bring the count from 10 to 12.
    ASSERT_EQ(Form->BuildSummaryText().size(), 10U);
    AddLine({10, 300}, {60, 300});
    AddLine({10, 310}, {60, 310});
    ASSERT_EQ(Form->BuildSummaryText().size(), 12U);

    MParam::GetInstance()->SetBool(OPT_PRINT_ATTR, true, false);
    Form->PrintImagePage();
    // 192 is 16 pixels for each of the twelve summary lines. The block is added below the
    // 610-pixel picture area.
    EXPECT_EQ(Page().AttrBlockHeight(), 192);
    EXPECT_EQ(Page().Height(), 610 + 192);

    // The information block adds 150 pixels above the attribute block. The preview image grows by
    // the same 342 pixels.
    MParam::GetInstance()->SetBool(OPT_PRINT_INFO, true, false);
    MParam::GetInstance()->SetText(OPT_PRINT_NAME, "Wafer 7", false);
    Form->PrintImagePage();
    EXPECT_EQ(Page().Height(), 610 + 150 + 192);
    const QImage page = FormImagePrintPreview->Page();
    ASSERT_EQ(page.height(), 580 + 150 + 192);
    // The title block's frame stands at the right of the information block.
    EXPECT_EQ(FromQRgb(page.pixel(699, 580 + 60)), clBlack);
    EXPECT_EQ(FromQRgb(page.pixel(699 - TFormImagePrint::TitleBlockWidth - 5, 580 + 60)), clWhite);
}

TEST_F(ImagePrintTest, EveryCellOfAWideSummaryLineReachesThePage)
{
    // An arc's row holds seven cells, wider than the page; a line-line
    // relation's row is wide too.
    Form->AddShape(MArc::Create(Form->ImagePaint->Canvas(), {100, 200}, {200, 100}, {300, 200}));
    // The line-line relation needs two lines already added, and both are passed to it.
    MShape* a = AddLine({10, 300}, {200, 300});
    MShape* b = AddLine({10, 320}, {200, 390});
    Form->AddRelation(std::make_unique<MLineLine>(a, b, Form->ImagePaint->Canvas()));
    MParam::GetInstance()->SetBool(OPT_PRINT_ATTR, true, false);
    Form->PrintImagePage();

    // Printed in order, a wide line goes on in further lines one tab stop in:
    // put together again they are the summary.
    const std::vector<std::string> summary = Form->BuildSummaryText();
    const std::vector<std::string> printed = Page().AttrLinesAsPrinted();
    EXPECT_GT(printed.size(), summary.size());
    std::string joined;
    for (const std::string& line : printed)
        joined += line.starts_with('\t') ? line.substr(1) : "\n" + line;
    std::string expected;
    for (const std::string& line : summary)
        expected += "\n" + line.substr(0, line.size() - 1);
    EXPECT_EQ(joined, expected);
    // The block's height counts printed lines, broken parts included, not summary lines.
    EXPECT_EQ(Page().AttrBlockHeight(), int(printed.size()) * TFormImagePrint::AttrLineHeight);

    // Nothing is printed in the block's right margin, where cut text would run
    // off the page.
    const QImage page = FormImagePrintPreview->Page();
    // The check scans the 25 rightmost columns from the top of the attribute area to the bottom of
    // the page.
    const int top = Page().PictureAreaHeight();
    int inked = 0;
    for (int y = top; y < page.height(); ++y)
        for (int x = page.width() - 25; x < page.width(); ++x)
            inked += FromQRgb(page.pixel(x, y)) != clWhite ? 1 : 0;
    EXPECT_EQ(inked, 0);
}

// The printed lines of a group: its header's, then each row's, a row
// broken into as many printed lines as the header at the same columns.
TEST_F(ImagePrintTest, EveryValueOfAWideGroupStandsUnderItsHeading)
{
    // Two arcs and two line-line relations give a wide shape group and a wide relation group, each
    // with more than one row.
    Form->AddShape(MArc::Create(Form->ImagePaint->Canvas(), {100, 200}, {200, 100}, {300, 200}));
    Form->AddShape(MArc::Create(Form->ImagePaint->Canvas(), {10, 20}, {15, 10}, {20, 20}));
    MShape* a = AddLine({10, 300}, {200, 300});
    MShape* b = AddLine({10, 320}, {200, 390});
    MShape* c = AddLine({20, 330}, {210, 331});
    Form->AddRelation(std::make_unique<MLineLine>(a, b, Form->ImagePaint->Canvas()));
    Form->AddRelation(std::make_unique<MLineLine>(a, c, Form->ImagePaint->Canvas()));
    MParam::GetInstance()->SetBool(OPT_PRINT_ATTR, true, false);
    Form->PrintImagePage();

    using Cells = std::vector<TFormImagePrint::TAttrCell>;
    // Cells and texts describe the same printed lines, one entry each; an empty cell list
    // separates groups.
    const std::vector<Cells> printed = Page().AttrCellsAsPrinted();
    const std::vector<std::string> texts = Page().AttrLinesAsPrinted();
    ASSERT_EQ(printed.size(), texts.size());
    const auto continued = [&](std::size_t line) { return texts[line].starts_with('\t'); };
    // Cell k of `line` stands where cell k of `reference` does.
    const auto expectSameColumns = [&](std::size_t line, std::size_t reference) {
        // Only as many cells as the shorter line has are compared, since a part of a row may hold
        // fewer cells than the header's part.
        for (std::size_t k = 0; k < std::min(printed[line].size(), printed[reference].size()); ++k)
            EXPECT_EQ(printed[line][k].Left, printed[reference][k].Left)
                << "\"" << printed[line][k].Text << "\" under \"" << printed[reference][k].Text << "\"";
    };
    int brokenGroups = 0;
    // The inner loop advances line through a whole group, and the outer loop only steps over the
    // empty separator lines.
    for (std::size_t line = 0; line < printed.size();) {
        if (printed[line].empty()) {
            ++line;
            continue;
        }
        // The group's header and the rows after it, each with its printed lines.
        std::vector<std::vector<std::size_t>> rows;
        for (; line < printed.size() && !printed[line].empty(); ++line) {
            // A line without a leading tab starts a new row: the header first, then each row of
            // the group.
            if (!continued(line))
                rows.emplace_back();
            rows.back().push_back(line);
        }
        // A group counts as broken when its header needs more than one printed line.
        brokenGroups += rows.front().size() > 1 ? 1 : 0;
        for (std::size_t row = 1; row < rows.size(); ++row) {
            // A shape's row is broken where its header is; the first row
            // stands for the one-cell header of a relation group.
            const std::vector<std::size_t>& reference = rows[rows.front().size() > 1 ? 0 : 1];
            for (std::size_t part = 0; part < std::min(rows[row].size(), reference.size()); ++part)
                expectSameColumns(rows[row][part], reference[part]);
            // Whatever the reference, a row's first printed line must line up with the header's
            // first line.
            expectSameColumns(rows[row].front(), rows.front().front());
        }
    }
    EXPECT_GE(brokenGroups, 1) << "the arcs' group is wider than the page";
}

TEST_F(ImagePrintTest, SetMagnificationScalesThePictureAgainstTheRealOne)
{
    Calibrate(0.01, "mm");
    // Every case in the magnification test fits a real magnification of 0.35 mm over the scale:
    // 0.35 / 0.01 gives 35.
    EXPECT_EQ(FormImagePrintOption->ComputeMagnification(), 35.0);

    struct Case {
        std::string set, adjust;
        QSize picture;
    };
    // Setting 70 against a real 35 doubles the picture to 1280x960. An adjustment of 50 halves it
    // back to 640x480.
    const Case cases[] = {
        {"70", "100", {1280, 960}}, // twice the real magnification
        {"70", "50", {640, 480}},   // halved by the printer's adjustment
        {"70", "0", {1280, 960}},   // an adjustment of 0 counts as 100 percent
        {"0", "100", {640, 480}},   // no magnification set
    };
    for (const Case& c : cases) {
        SetMagnification(c.set, c.adjust);
        Form->PrintImagePage();
        const TRect picture = Page().PictureRect();
        EXPECT_EQ(QSize(picture.right - picture.left, picture.bottom - picture.top), c.picture)
            << c.set << " at " << c.adjust << "%";
    }

    // SetMagnification switches the option back on, so it is switched off again after it; only
    // then is the result unscaled.
    MParam::GetInstance()->SetBool(OPT_PRINT_MAG, false, false);
    SetMagnification("70", "100");
    MParam::GetInstance()->SetBool(OPT_PRINT_MAG, false, false);
    Form->PrintImagePage();
    EXPECT_EQ(Page().PictureRect(), (TRect{30, 50, 670, 530})) << "switched off";

    // A zero scale means no calibration, and the set magnification of 70 then leaves the picture
    // unscaled.
    Calibrate(0, "");
    SetMagnification("70", "100");
    Form->PrintImagePage();
    EXPECT_EQ(Page().PictureRect(), (TRect{30, 50, 670, 530})) << "without a calibration";
}

TEST_F(ImagePrintTest, RealMagnificationIsWholeFromOneOnAndShownAsSuch)
{
    struct Case {
        double scale;
        std::string unit;
        double magnification;
        std::string shown;
    };
    // From 1 upward the magnification is rounded to a whole number: 12.4 gives 12 and 12.6 gives
    // 13. Below 1 it keeps its fraction and is shown to four decimals, as 0.1235.
    const Case cases[] = {
        {0.7, "mm", 0.5, "0.5"},
        {0.35 / 12.4, "mm", 12.0, "12"},
        {0.35 / 12.6, "mm", 13.0, "13"},
        {10.0, "um", 35.0, "35"},
        {0.35 / 0.123456789, "mm", 0.35 / (0.35 / 0.123456789), "0.1235"},
        {0, "", 0.0, "0"},
    };
    for (const Case& c : cases) {
        Calibrate(c.scale, c.unit);
        EXPECT_DOUBLE_EQ(FormImagePrintOption->ComputeMagnification(), c.magnification) << c.scale;
        FormImagePrintOption->LoadFields();
        EXPECT_EQ(FormImagePrintOption->LabelMagRealValue->text().toStdString(), c.shown) << c.scale;
    }
}

TEST_F(ImagePrintTest, OptionDialogCancelRestoresTheStoredOptionsAndConfirmStoresThem)
{
    MParam* param = MParam::GetInstance();
    param->SetText(OPT_PRINT_NAME, "Stored", false);
    Form->PrintImagePage();
    const QImage before = FormImagePrintPreview->Page();

    // Cancel must discard both the typed name and the checked information box.
    ModalAnswers cancelled({[](QWidget* modal) {
        auto* dialog = qobject_cast<TFormImagePrintOption*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Print Config");
        EXPECT_EQ(dialog->EditName->text(), "Stored");
        dialog->EditName->setText("Typed");
        dialog->CheckBoxInfo->setChecked(true);
        dialog->BBCancel->click();
    }});
    FormImagePrintPreview->BBOption->click();
    ASSERT_TRUE(cancelled.AllAnswered());
    // After Cancel the controls show the stored options again, OPT_PRINT_INFO stays off, and the
    // page is left as it was.
    EXPECT_EQ(FormImagePrintOption->EditName->text(), "Stored") << "the controls come back from the options";
    EXPECT_FALSE(param->BoolValue(OPT_PRINT_INFO));
    EXPECT_EQ(FormImagePrintPreview->Page(), before) << "the page is not laid out anew";

    // Confirm stores the information option. The page is laid out again with the 150-pixel
    // information block.
    ModalAnswers confirmed({[](QWidget* modal) {
        auto* dialog = qobject_cast<TFormImagePrintOption*>(modal);
        dialog->CheckBoxInfo->setChecked(true);
        dialog->EditNum->setText("A-17");
        dialog->BBConfirm->click();
    }});
    FormImagePrintPreview->BBOption->click();
    ASSERT_TRUE(confirmed.AllAnswered());
    EXPECT_TRUE(param->BoolValue(OPT_PRINT_INFO));
    EXPECT_EQ(FormImagePrintPreview->Page().height(), 580 + 150) << "laid out anew with the information block";
    EXPECT_EQ(FormImagePrintOption->NumberText(), "A-17") << "kept for the run";
}

TEST_F(ImagePrintTest, TheDateIsWrittenAsTheInterfaceLanguageWritesIt)
{
    // A fixed date makes the written text checkable in each language.
    FormImagePrintOption->DTPDate->setDate(QDate(2026, 12, 11));
    for (const int language : {LAN_CHINESE_SIMPLIFIED, LAN_CHINESE_TRADITIONAL}) {
        Form->SetLanguage(language, false);
        EXPECT_EQ(FormImagePrintOption->DateText(), "2026/12/11") << language;
        // The dialog shows it so too.
        QString shown;
        ModalAnswers answers({[&shown](QWidget* modal) {
            shown = qobject_cast<TFormImagePrintOption*>(modal)->DTPDate->text();
            // Reads what the date edit shows, then closes the dialog with Cancel.
            ModalAnswers::Cancel()(modal);
        }});
        FormImagePrintOption->exec();
        ASSERT_TRUE(answers.AllAnswered());
        EXPECT_EQ(shown, "2026/12/11") << language;
    }
    Form->SetLanguage(LAN_ENGLISH, false);
    // The English text still holds the day but is written differently from the slash form.
    const std::string english = FormImagePrintOption->DateText();
    EXPECT_NE(english.find("11"), std::string::npos) << english;
    EXPECT_NE(english, "2026/12/11");
}

TEST_F(ImagePrintTest, APrinterErrorSpeaksTheInterfaceLanguage)
{
    Form->SetLanguage(LAN_CHINESE_SIMPLIFIED, false);
    // Replacing ChoosePrinter skips the printer dialog. A PDF into a folder that does not exist
    // cannot be started.
    FormImagePrintPreview->ChoosePrinter = [](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("missing-folder/Page.pdf");
        return true;
    };
    QString error;
    // The first answer confirms the preview. The second records the error box's text and presses
    // OK, then queues a Cancel that runs once the box has closed and control is back in the
    // preview.
    ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormImagePrintPreview*>(modal)->BBConfirm->click(); },
                          [&error](QWidget* modal) {
                              ModalAnswers::Press(QMessageBox::Ok, &error)(modal);
                              QTimer::singleShot(0, FormImagePrintPreview,
                                                 [] { FormImagePrintPreview->BBCancel->click(); });
                          }});
    Form->MenuPrint->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // The message must start with the simplified Chinese wording and name the file that failed.
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("无法打印到 \""))) << error.toStdString();
    EXPECT_TRUE(error.contains("missing-folder/Page.pdf")) << error.toStdString();
}

TEST_F(ImagePrintTest, PreviewPrintsThePageIntoAPdfFile)
{
    // The temporary folder and the PDF inside it are removed when the test ends.
    QTemporaryDir folder;
    const QString file = folder.filePath("Page.pdf");
    FormImagePrintPreview->ChoosePrinter = [file](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    ModalAnswers answers({[](QWidget* modal) {
        qobject_cast<TFormImagePrintPreview*>(modal)->BBConfirm->click();
    }});
    Form->MenuPrint->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // A successful print closes the preview.
    EXPECT_FALSE(FormImagePrintPreview->isVisible()) << "printing closes the preview";

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // One A4 page: 595 by 842 points.
    const QRegularExpression mediaBox(R"(/MediaBox \[0 0 (\d+(\.\d+)?) (\d+(\.\d+)?)\])");
    const QRegularExpressionMatch match = mediaBox.match(QString::fromLatin1(bytes));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_NEAR(match.captured(1).toDouble(), 595.0, 1.0);
    EXPECT_NEAR(match.captured(3).toDouble(), 842.0, 1.0);
    // Only "/Type /Page" followed by a newline, a space or ">" is counted, so the "/Type /Pages"
    // entry is left out and exactly one page must be found.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QStringLiteral("/Type /Page\n")) +
                  QString::fromLatin1(bytes).count(QStringLiteral("/Type /Page ")) +
                  QString::fromLatin1(bytes).count(QStringLiteral("/Type /Page>")),
              1);
}

TEST_F(ImagePrintTest, PrinterThatCannotStartIsReportedAndThePreviewStays)
{
    FormImagePrintPreview->ChoosePrinter = [](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("missing-folder/Page.pdf");
        return true;
    };
    QString error;
    bool stayed = false;
    ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormImagePrintPreview*>(modal)->BBConfirm->click(); },
                          [&error, &stayed](QWidget* modal) {
                              ModalAnswers::Press(QMessageBox::Ok, &error)(modal);
                              // Back in the preview, which the operator then leaves.
                              QTimer::singleShot(0, FormImagePrintPreview, [&stayed] {
                                  stayed = FormImagePrintPreview->isVisible();
                                  FormImagePrintPreview->BBCancel->click();
                              });
                          }});
    Form->MenuPrint->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(error.contains("missing-folder/Page.pdf")) << error.toStdString();
    EXPECT_TRUE(stayed);
}

} // namespace
