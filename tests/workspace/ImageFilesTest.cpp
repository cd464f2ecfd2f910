// Opening and saving pictures through the main window's file dialogs, and the
// format a saved picture is written in.
#include "WorkspaceFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ModalAnswers.h"

#include "capture/MGrab.h"
#include "platform/gui/ImageFile.h"
#include "platform/gui/TBitmap.h"
#include "shapes/MLine.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Gives an empty array when the file can't be opened, so the format checks below report false for
// a missing file rather than failing.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both checks compare only the leading bytes of the file with the format's signature.
bool IsBitmapFile(const QString& path) { return FileBytes(path).startsWith("BM"); }
bool IsJpegFile(const QString& path) { return FileBytes(path).startsWith("\xFF\xD8\xFF"); }

// Presses the dialog's accept button, which reads the name box.
void AcceptFileDialog(QFileDialog* dialog)
{
    // A save dialog shows a Save button and an open dialog an Open button, so whichever exists is
    // the one that accepts.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)
                                                                  : buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    accept->click();
}

// Types a name into the dialog's name box and accepts it.
void TypeFileName(QFileDialog* dialog, const QString& name)
{
    // This is the name Qt's widget-based file dialog gives its name box; a native dialog has no
    // such child, and the assertion stops the answer.
    auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameBox, nullptr);
    // Clearing first makes the typed name replace any name the dialog proposed.
    nameBox->clear();
    QTest::keyClicks(nameBox, name);
    AcceptFileDialog(dialog);
}

// Each test starts with the forms up and a 40 by 30 bitmap in Images, written relative to the
// working folder.
class ImageFiles : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        StartForms();
        // A small picture with a mark that shows it was read the right way up.
        TBitmap picture;
        picture.SetSize(40, 30);
        // The red pixel at (3, 2) sits near the top-left corner, so a picture read upside down or
        // mirrored would have it elsewhere.
        picture.Canvas()->SetPixel(3, 2, clRed);
        picture.SaveToFile("Images/Small.bmp");
    }

    // Chooses `fileName` in the file dialog that is open.
    static ModalAnswers::Answer Choose(const QString& fileName)
    {
        // The name is captured by value because the answer runs later, after Choose has returned.
        return [fileName](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // A failed assertion here leaves only this answer, not the test, so the test's own
            // AllAnswered check still runs.
            ASSERT_NE(dialog, nullptr);
            TypeFileName(dialog, fileName);
        };
    }

    QString Absolute(const QString& relative) const { return WorkingDir.filePath(relative); }
};

TEST_F(ImageFiles, OpenCommandLoadsTheChosenPictureFromTheImagesFolder)
{
    ModalAnswers answers({[](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog must open in Images with bitmaps as the first filter and as the default
        // suffix, so a name typed without extension becomes a .bmp.
        EXPECT_EQ(dialog->objectName(), "OpenDialogImage");
        EXPECT_EQ(QDir(dialog->directory()).dirName(), "Images");
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Bitmaps (*.bmp)", "JPEG (*.jpg)"}));
        EXPECT_EQ(dialog->defaultSuffix(), "bmp");
        TypeFileName(dialog, "Small.bmp");
    }});
    FormMeasure->MenuOpenClick();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(FormMeasure->ImageBitmap->Width(), 40);
    EXPECT_EQ(FormMeasure->ImageBitmap->Height(), 30);
    EXPECT_EQ(FormMeasure->ImageBitmap->Canvas()->Pixels(3, 2), clRed);
}

TEST_F(ImageFiles, ANameTypedAndEnteredLeavesNoCompletionListBehind)
{
    ModalAnswers answers({[](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        // The list of matching names opens while the name is typed; Enter
        // takes the name as it stands.
        QTest::keyClicks(nameBox, "Small.bmp");
        // Enter is pressed while the list of matching names may still be open, which is the case
        // where that list could stay on screen.
        QTest::keyClick(nameBox, Qt::Key_Return);
    }});
    FormMeasure->MenuOpenClick();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(FormMeasure->ImageBitmap->Width(), 40);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list would catch the next clicks";
}

TEST_F(ImageFiles, CancelledOpenKeepsThePicture)
{
    // A picture is loaded first so that keeping it after Cancel can be seen in its width.
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    ModalAnswers answers({ModalAnswers::Cancel()});
    FormMeasure->MenuOpenClick();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(FormMeasure->ImageBitmap->Width(), 40);
}

TEST_F(ImageFiles, ConfirmedGrabLoadsTheGrabbedPicture)
{
    // The grab command loads Images/Grabbed.bmp once the capture window ends with mrOk, so the
    // file has to be in place before it is triggered.
    ASSERT_TRUE(QFile::copy("Images/Small.bmp", "Images/Grabbed.bmp"));
    ModalAnswers answers({[](QWidget* modal) {
        ASSERT_EQ(modal, FormGrab);
        FormGrab->done(mrOk); // as the capture window does once a frame is written
    }});
    FormMeasure->SBGrab->trigger();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(FormMeasure->ImageBitmap->Width(), 40);
    // Both the picture and the back buffer must take the grabbed size.
    EXPECT_EQ(FormMeasure->BufferBitmap->Width(), 40);
}

TEST_F(ImageFiles, SaveFormatFollowsOnlyTheLastFourCharactersOfTheName)
{
    struct Case {
        const char* name;
        bool jpeg;
    };
    // Only the last four characters are compared with ".jpg", ignoring case: "a.jpeg" ends in
    // "jpeg" and "jpg" has only three characters, so both are written as bitmaps.
    const Case cases[] = {
        {"a.JPG", true}, {"a.jpg", true}, {"b.Jpg", true}, {"a.jpeg", false},
        {"a.png", false}, {"a", false},   {"jpg", false},  {"a.bmp", false},
    };
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    for (const Case& c : cases) {
        const QString path = "Output/" + QString(c.name);
        FormMeasure->SaveImageFile(path.toStdString());
        EXPECT_EQ(IsJpegFile(path), c.jpeg) << c.name;
        EXPECT_EQ(IsBitmapFile(path), !c.jpeg) << c.name;
        TBitmap readBack;
        // For a bitmap a failed load does not stop the loop; bitmaps are checked through
        // ReadBmpFile below instead.
        ASSERT_TRUE(MTool::LoadBitmap(path.toStdString(), &readBack) || !c.jpeg) << c.name;
        if (c.jpeg) {
            EXPECT_EQ(readBack.Width(), 40) << c.name;
        } else {
            // Reading the pixel at (3, 2) back as red shows that the rows were written in the
            // right order.
            const QImage image = platform::ReadBmpFile(path.toStdString());
            EXPECT_EQ(image.size(), QSize(40, 30)) << c.name;
            EXPECT_EQ(FromQRgb(image.pixel(3, 2)), clRed) << c.name;
        }
    }
}

TEST_F(ImageFiles, SavedPictureShowsTheShapesAsOnScreen)
{
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    MShape* line = FormMeasure->AddShape(MLine::Create(FormMeasure->ImagePaint->Canvas(), 5, 5, 30, 20));
    ASSERT_TRUE(line);
    FormMeasure->SelectShape(line, true);
    FormMeasure->Document.SetSelected(line);
    FormMeasure->RedrawImage();
    // The line must change the buffer, or the comparison with the screen below would also pass
    // with no shapes drawn at all.
    ASSERT_NE(FormMeasure->BufferBitmap->Image(), platform::ReadBmpFile("Images/Small.bmp"));

    FormMeasure->SaveImageFile("Output/Shapes.bmp");
    // The saved file must match, pixel for pixel, what the paint box shows.
    EXPECT_EQ(platform::ReadBmpFile("Output/Shapes.bmp"), FormMeasure->ImagePaint->ScreenImage());
}

// The highlight of the shape under the mouse is drawn on the back buffer's
// own pixels (no copy of the picture is made for it); the saved picture must
// not take it along.
TEST_F(ImageFiles, ASavedPictureHoldsNoHighlightOfTheShapeUnderTheMouse)
{
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    // The line is left unselected, so the only thing hovering adds to the picture is the
    // highlight.
    FormMeasure->AddShape(MLine::Create(FormMeasure->ImagePaint->Canvas(), 5, 5, 30, 20))->selected = false;
    FormMeasure->RedrawImage();
    // copy() takes the pixels as they are now, so the highlight drawn later can't change this
    // reference.
    const QImage composed = FormMeasure->BufferBitmap->Image().copy();

    // The point (15, 11) lies on the line: from (5, 5) to (30, 20) y climbs 0.6 per x, and 5 + 0.6
    // × 10 = 11.
    FormMeasure->ImagePaintMouseMove(0, 15, 11);
    ASSERT_NE(FormMeasure->ImagePaint->ScreenImage(), composed) << "the line is highlighted";
    // The screen and the back buffer share one pixel store, so the highlight is in the very pixels
    // that a save reads.
    EXPECT_EQ(FormMeasure->ImagePaint->ScreenImage().constBits(), FormMeasure->BufferBitmap->Image().constBits());

    ModalAnswers answers({Choose("Hovered.bmp")});
    FormMeasure->MenuSaveClick();
    ASSERT_TRUE(answers.AllAnswered());
    // The file lands in Output because the save dialog opens in that folder.
    EXPECT_EQ(platform::ReadBmpFile("Output/Hovered.bmp"), composed);
}

TEST_F(ImageFiles, JpegIsWrittenAtBestQuality)
{
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    FormMeasure->SaveImageFile("Output/a.jpg");
    // The file must be byte for byte the encoding at quality 100 of the same buffer.
    const std::vector<std::uint8_t> best = platform::EncodeJpeg(FormMeasure->BufferBitmap->Image(), 100);
    EXPECT_EQ(FileBytes("Output/a.jpg"), QByteArray(reinterpret_cast<const char*>(best.data()), qsizetype(best.size())));
}

TEST_F(ImageFiles, SaveCommandProposesOutputInTheOutputFolderAsABitmap)
{
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    ModalAnswers answers({[](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "SaveDialogImage");
        EXPECT_EQ(QDir(dialog->directory()).dirName(), "Output");
        EXPECT_EQ(dialog->defaultSuffix(), "bmp");
        // Accepting without typing keeps the proposed name, which is expected to be Output.bmp.
        AcceptFileDialog(dialog); // the proposed name as it stands
    }});
    FormMeasure->MenuSaveClick();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(IsBitmapFile(Absolute("Output/Output.bmp")));
}

TEST_F(ImageFiles, SaveCommandWritesJpegForAnUpperCaseJpgName)
{
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    ModalAnswers answers({Choose("a.JPG")});
    FormMeasure->MenuSaveClick();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(IsJpegFile(Absolute("Output/a.JPG")));
}

TEST_F(ImageFiles, NameTypedWithoutExtensionTakesTheChosenTypes)
{
    struct Case {
        // The row is chosen with Down key presses, so the type box's own change handling runs.
        int typeRow; // 0 bitmaps, 1 JPEG, chosen in the type box as the operator does
        const char* typed;
        const char* saved;
        bool jpeg;
    };
    // The dialog is kept between saves and starts each one at bitmaps again.
    const Case cases[] = {
        {1, "third", "Output/third.jpg", true},
        {0, "fourth", "Output/fourth.bmp", false},
        {1, "fifth.bmp", "Output/fifth.bmp", false},
        {1, "sixth.v2", "Output/sixth.v2", false},
    };
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ModalAnswers answers({[&c](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            // Each save must begin at bitmaps, whatever row the previous save left selected.
            EXPECT_EQ(types->currentIndex(), 0);
            for (int row = 0; row < c.typeRow; ++row)
                QTest::keyClick(types, Qt::Key_Down);
            TypeFileName(dialog, c.typed);
        }});
        FormMeasure->MenuSaveClick();
        ASSERT_TRUE(answers.AllAnswered());
        EXPECT_EQ(IsJpegFile(Absolute(c.saved)), c.jpeg);
        EXPECT_EQ(IsBitmapFile(Absolute(c.saved)), !c.jpeg);
    }
    // Exactly four files, one per case, so no name got a second suffix and no stray file was
    // written.
    EXPECT_EQ(QDir("Output").entryList(QDir::Files).size(), 4);
}

TEST_F(ImageFiles, ToolBarButtonsRunTheCommandsAndCtrlSSaves)
{
    {
        ModalAnswers answers({Choose("Small.bmp")});
        FormMeasure->SBOpen->trigger();
        ASSERT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(FormMeasure->ImageBitmap->Width(), 40);
    {
        ModalAnswers answers({Choose("b.jpg")});
        FormMeasure->SBSave->trigger();
        ASSERT_TRUE(answers.AllAnswered());
    }
    EXPECT_TRUE(IsJpegFile(Absolute("Output/b.jpg")));
    {
        // The form has to be the active window for Ctrl+S to reach its shortcut.
        FormMeasure->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMeasure));
        ModalAnswers answers({Choose("c.bmp")});
        QTest::keyClick(FormMeasure, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(answers.AllAnswered());
    }
    EXPECT_TRUE(IsBitmapFile(Absolute("Output/c.bmp")));
}

TEST_F(ImageFiles, CancelledSaveWritesNothing)
{
    ModalAnswers answers({ModalAnswers::Cancel()});
    FormMeasure->MenuSaveClick();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(QDir("Output").isEmpty());
}

TEST_F(ImageFiles, FailedSaveNamesTheFileAndLeavesTheOldOneUntouched)
{
    // English is set so that the start of the message can be compared.
    FormMeasure->SetLanguage(LAN_ENGLISH, false);
    ASSERT_TRUE(FormMeasure->LoadImageFile("Images/Small.bmp"));
    {
        QFile old("Output/a.bmp");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    QString message;
    // Output/a.bmp already exists here, unlike in the next test, so a question answered Yes comes
    // before the error box, whose text is kept in message.
    ModalAnswers answers({Choose("a.bmp"), ModalAnswers::Press(QMessageBox::Yes), ModalAnswers::Press(QMessageBox::Ok, &message)});
    {
        // The limit holds only inside this block, so just the save runs against the full disk.
        const FileSizeLimit fullDisk(100); // the picture needs more than 3 kB
        FormMeasure->MenuSaveClick();
    }
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(message.startsWith("Cannot save picture \"")) << message.toStdString();
    EXPECT_TRUE(message.contains("a.bmp\": ")) << message.toStdString();
    EXPECT_EQ(FileBytes("Output/a.bmp"), "old picture");
    // Only the old file may remain; the failed write must leave nothing else in the folder.
    EXPECT_EQ(QDir("Output").entryList(QDir::Files), QStringList{"a.bmp"}) << "no temporary file is left";
}

TEST_F(ImageFiles, AFailedSaveSpeaksTheInterfaceLanguage)
{
    FormMeasure->SetLanguage(LAN_CHINESE_TRADITIONAL, false);
    QString message;
    ModalAnswers answers({Choose("b.bmp"), ModalAnswers::Press(QMessageBox::Ok, &message)});
    {
        const FileSizeLimit fullDisk(100);
        FormMeasure->MenuSaveClick();
    }
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("無法保存圖像 \""))) << message.toStdString();
    // The whole message, including the reason given for the failure, is in the interface language.
    EXPECT_TRUE(message.endsWith(QString::fromUtf8("b.bmp\": 磁碟空間不足"))) << message.toStdString();
}

} // namespace
