// The summary command on the real main window: the summary window's table,
// and its export through the save dialog, written or reported.
#include "PaintBoxInput.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/ReadOnlyFolder.h"

#include "shapes/MPoint.h"
#include "shapes/MRuleTool.h"
#include "workspace/MSum.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

// Each test starts from the base fixture's window in English, holding a line from (0,0) to (30,40)
// and a point at (10,10). The summary therefore has a Point section and a Line section, and the
// line's length is sqrt(30² + 40²) = 50, the 50 seen in every table below.
class QuorvexSummaryTest : public PaintBoxTest {
protected:
    void SetUp() override
    {
        PaintBoxTest::SetUp();
        // English is set first so that the window titles, button texts and messages compared below
        // are the English ones. Some tests switch to another language afterwards.
        Form->SetLanguage(LAN_ENGLISH, false);
        AddLine({0, 0}, {30, 40});
        Form->AddShape(MPoint::Create(Form->ImagePaint->Canvas(), 10, 10));
    }

    // Types the name into the save dialog that is open and saves.
    static void SaveAs(QWidget* modal, const QString& name)
    {
        // The handler is only given a QWidget. The cast fails unless the modal that opened is the
        // save dialog, and ASSERT_NE then ends this helper, not the calling test.
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "SaveDialogExcel");
        // Before anything is typed, the dialog already offers Summary.xls as the name.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "Summary.xls");
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        nameBox->clear();
        // The name is typed key by key into the dialog's own name box, as a user would type it.
        // The export test types "Table" and expects Output/Table.xls, so a name without an
        // extension still ends up as an .xls file.
        QTest::keyClicks(nameBox, name);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        // An unreadable or missing file gives an empty array, so the failure shows up as a
        // mismatch in the test's comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Each lambda given to ModalAnswers answers one modal window as it comes up. AllAnswered then
// tells whether every listed answer was used.
TEST_F(QuorvexSummaryTest, SummaryWindowListsEveryResultWithUnits)
{
    std::string shown;
    ModalAnswers answers({[&shown](QWidget* modal) {
        auto* window = qobject_cast<TFormSum*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "All Shapes Attributes");
        EXPECT_EQ(window->BBExcel->text(), "Excel Export");
        // The table text is captured inside the handler, because the window is closed before
        // trigger() returns.
        shown = window->MemoSum->toPlainText().toStdString();
        window->BBConfirm->click();
    }});
    // trigger() does not return until the summary window's modal loop has ended through the
    // Confirm click above.
    Form->MenuSum->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // Every cell is padded to 20 characters and followed by a tab, and a blank line separates the
    // Point section from the Line section. On screen the length keeps its unit, "50 px", and the
    // last row has no closing newline.
    EXPECT_EQ(shown, "Point               \t\n"
                     "P1                  \t\n"
                     "\n"
                     "Line                \tLength              \t\n"
                     "L1                  \t50 px               \t");
}

TEST_F(QuorvexSummaryTest, ExportWritesTheTableWithoutUnitsIntoTheOutputFolder)
{
    // Two modals are answered in turn: the summary window, where the export button is clicked, and
    // then the save dialog that button opens.
    ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormSum*>(modal)->BBExcel->click(); },
                          [](QWidget* modal) {
                              // The save dialog is passed a name without an extension.
                              SaveAs(modal, "Table");
                              // The summary window stays open after the export; closed here.
                              QTimer::singleShot(0, FormSum, [] { FormSum->close(); });
                          }});
    Form->MenuSum->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // The UTF-8 byte-order mark first, then the table.
    EXPECT_EQ(FileBytes("Output/Table.xls").toStdString(), "\xEF\xBB\xBF"
                                                           "Point               \t\n"
                                                           "P1                  \t\n"
                                                           "\n"
                                                           "Line                \tLength              \t\n"
                                                           "L1                  \t50                  \t\n");
    // The exported table has no units, yet the shared rule tool must still report units as shown
    // once the export is done.
    EXPECT_TRUE(MRuleTool::GetInstance()->GetShowUnit());
}

TEST_F(QuorvexSummaryTest, TheSaveDialogOpensAboveTheSummaryWindowInEveryLanguage)
{
    // Each language gets a fresh summary window and save dialog. The check at the end carries the
    // language number so a failure names it.
    for (const int language : {LAN_ENGLISH, LAN_CHINESE_SIMPLIFIED, LAN_CHINESE_TRADITIONAL}) {
        Form->SetLanguage(language, false);
        QWindow* over = nullptr;
        ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormSum*>(modal)->BBExcel->click(); },
                              [&over](QWidget* modal) {
                                  // The window manager keeps a dialog above the window it is
                                  // transient for.
                                  over = modal->windowHandle()->transientParent();
                                  // Rejecting the dialog cancels the export, so no file is written
                                  // in this test.
                                  qobject_cast<QDialog*>(modal)->reject();
                                  // The zero-delay timer runs once control is back in the summary
                                  // window's modal loop, after the dialog has finished, and closes
                                  // that window so trigger() can return.
                                  QTimer::singleShot(0, FormSum, [] { FormSum->close(); });
                              }});
        Form->MenuSum->trigger();
        ASSERT_TRUE(answers.AllAnswered());
        // The dialog's window must be transient for the summary window, not for the main window.
        EXPECT_EQ(over, FormSum->windowHandle()) << language;
    }
}

// A third modal is expected here: the message box reporting the failed write.
TEST_F(QuorvexSummaryTest, ExportThatCannotBeWrittenNamesTheFile)
{
    // A link to a folder that does not exist: the dialog takes the name, the
    // file cannot be written.
    ASSERT_TRUE(QFile::link("../missing/Table.xls", "Output/Table.xls"));
    // The error text is filled by the Press answer and checked after the modal loops have ended.
    QString error;
    bool windowStayed = false;
    ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormSum*>(modal)->BBExcel->click(); },
                          [](QWidget* modal) { SaveAs(modal, "Table.xls"); },
                          [&error, &windowStayed](QWidget* modal) {
                              // Press clicks OK on the message box and copies the box's text into
                              // error.
                              ModalAnswers::Press(QMessageBox::Ok, &error)(modal);
                              // This is deferred until the message box is gone, so it sees whether
                              // the summary window survived the failed export before the test
                              // closes it.
                              QTimer::singleShot(0, FormSum, [&windowStayed] {
                                  windowStayed = FormSum->isVisible();
                                  FormSum->close();
                              });
                          }});
    Form->MenuSum->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // The message must contain the file name the user gave.
    EXPECT_TRUE(error.contains("Table.xls")) << error.toStdString();
    EXPECT_TRUE(windowStayed);
    // The unit display must be back on after a failed export too, not only after a successful one.
    EXPECT_TRUE(MRuleTool::GetInstance()->GetShowUnit());
}

TEST_F(QuorvexSummaryTest, AnExportErrorSpeaksTheInterfaceLanguage)
{
    // Simplified Chinese is set before the export, so both the fixed words and the reason must
    // come out in it.
    Form->SetLanguage(LAN_CHINESE_SIMPLIFIED, false);
    ASSERT_TRUE(QFile::link("../missing/Table.xls", "Output/Table.xls"));
    QString error;
    ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormSum*>(modal)->BBExcel->click(); },
                          [](QWidget* modal) { SaveAs(modal, "Table.xls"); },
                          [&error](QWidget* modal) {
                              ModalAnswers::Press(QMessageBox::Ok, &error)(modal);
                              QTimer::singleShot(0, FormSum, [] { FormSum->close(); });
                          }});
    Form->MenuSum->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    // The words are Chinese, the reason too; the file is named.
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("无法写入文件 \""))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QString::fromUtf8("Table.xls\": 文件夹不存在"))) << error.toStdString();
    // No English text may leak into the message.
    EXPECT_FALSE(error.contains("Cannot write")) << error.toStdString();
}

TEST_F(QuorvexSummaryTest, AnOutputFolderThatRefusesTheFileIsToldInTheInterfaceLanguageThroughout)
{
    Form->SetLanguage(LAN_CHINESE_TRADITIONAL, false);
    // The read-only state is held by this local object for the rest of the test.
    const ReadOnlyFolder locked("Output");
    // Where the folder's permissions cannot be changed, nothing here can be checked, so the test
    // skips instead of failing.
    if (!locked.Applied())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    QString error;
    ModalAnswers answers({[](QWidget* modal) { qobject_cast<TFormSum*>(modal)->BBExcel->click(); },
                          [](QWidget* modal) { SaveAs(modal, "Summary.xls"); },
                          [&error](QWidget* modal) {
                              ModalAnswers::Press(QMessageBox::Ok, &error)(modal);
                              QTimer::singleShot(0, FormSum, [] { FormSum->close(); });
                          }});
    Form->MenuSum->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("無法寫入文件 \""))) << error.toStdString();
    // This reason differs from the missing-folder case, and it too is in Traditional Chinese.
    EXPECT_TRUE(error.endsWith(QString::fromUtf8("Summary.xls\": 沒有權限"))) << error.toStdString();
}

} // namespace
