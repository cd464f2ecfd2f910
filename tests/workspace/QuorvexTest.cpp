// The main window: picture, modes and status texts, language, view switches,
// layout settings, exit confirmation and the scale ruler.
#include "PaintBoxInput.h"

#include "tests/support/ReadOnlyFolder.h"

#include "platform/gui/TBitmap.h"
#include "shapes/MLine.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowPlace.h"
#include "tests/support/WindowTitle.h"
#include "workspace/MDigit.h"
#include "workspace/MImagePrintOption.h"
#include "workspace/MValue.h"
#include "workspace/MZoom.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <sqlite3.h>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include "workspace/MAbout.h"
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using QuorvexTest = WorkspaceTest;

// Returns the text of one status-bar panel. Panel 0 holds the mode, panel 1 the cursor position,
// and panel 2 messages and hints.
QString Panel(const TFormMeasure& form, int panel)
{
    return form.StatusPanels[panel]->text();
}

// The start-up picture is 800 by 600. The paint box takes the same size and shows the bitmap's
// pixels, and the window starts in select mode.
TEST_F(QuorvexTest, MainWindowShowsTheStartUpPicture)
{
    TFormMeasure& form = StartForms();
    EXPECT_EQ(form.ImageBitmap->Width(), 800);
    EXPECT_EQ(form.ImageBitmap->Height(), 600);
    EXPECT_EQ(form.ImagePaint->Width(), 800);
    EXPECT_EQ(form.ImagePaint->Height(), 600);
    EXPECT_EQ(form.ImagePaint->ScreenImage().pixel(10, 10), form.ImageBitmap->Image().pixel(10, 10));
    EXPECT_EQ(form.Mode, MODE_SELECT);
}

TEST_F(QuorvexTest, FailedLoadKeepsTheCurrentPicture)
{
    TFormMeasure& form = StartForms();
    const QImage before = form.ImageBitmap->Image();
    // A missing .bmp and a missing .jpg are both tried, and each must fail. Neither may replace
    // the loaded picture or resize the paint box.
    EXPECT_FALSE(form.LoadImageFile("Images/NoSuchPicture.bmp"));
    EXPECT_FALSE(form.LoadImageFile("Images/NoSuchPicture.jpg"));
    EXPECT_EQ(form.ImageBitmap->Image(), before);
    EXPECT_EQ(form.ImagePaint->Width(), 800);
}

TEST_F(QuorvexTest, MissingDefaultPictureStillOpensTheWindow)
{
    // The default picture is removed before start. The window must still show, with an empty paint
    // box of width 0.
    QFile::remove("Images/Default.bmp");
    TFormMeasure& form = StartForms();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ImagePaint->Width(), 0);
}

// Each case switches language before the mode, so the status text is built in the new language.
TEST_F(QuorvexTest, ModeStatusTextsFollowTheLanguage)
{
    TFormMeasure& form = StartForms();
    struct Case {
        int language;
        int mode;
        const char* text;
    };
    const Case cases[] = {
        {LAN_ENGLISH, MODE_CREATE, "Draw"},       {LAN_ENGLISH, MODE_RULE, "Rule"},
        {LAN_ENGLISH, MODE_SELECT, "Ready"},      {LAN_CHINESE_SIMPLIFIED, MODE_CREATE, "绘图"},
        {LAN_CHINESE_SIMPLIFIED, MODE_RULE, "标定"}, {LAN_CHINESE_SIMPLIFIED, MODE_SELECT, "就绪"},
        {LAN_CHINESE_TRADITIONAL, MODE_SELECT, "就緒"}};
    for (const Case& c : cases) {
        form.SetLanguage(c.language, false);
        form.SelectToolMode(c.mode);
        EXPECT_EQ(form.Mode, c.mode);
        EXPECT_EQ(Panel(form, 0), QString::fromUtf8(c.text)) << c.language << " " << c.mode;
        // Drawing and rule modes show a cross cursor over the picture, and select mode shows the
        // arrow.
        EXPECT_EQ(form.ImagePaint->cursor().shape(), c.mode == MODE_SELECT ? Qt::ArrowCursor : Qt::CrossCursor);
    }
}

TEST_F(QuorvexTest, StatusKindsGoToTheirPanels)
{
    TFormMeasure& form = StartForms();
    form.ShowStatus("mode", STATUS_MODE);
    form.ShowStatus("position", STATUS_CURSOR);
    form.ShowStatus("message", STATUS_MESSAGE);
    EXPECT_EQ(Panel(form, 0), "mode");
    EXPECT_EQ(Panel(form, 1), "position");
    EXPECT_EQ(Panel(form, 2), "message");
    // A hint goes to the same panel as messages, so it replaces "message".
    form.ShowStatus("hint", STATUS_HINT);
    EXPECT_EQ(Panel(form, 2), "hint");
}

// The shown Y is the picture height minus the row. With 480 rows, row 0 reads Y:480 and row 479
// reads Y:1. With a picture of zero height, the row is shown as it is (7).
TEST_F(QuorvexTest, CursorPositionCountsYUpFromTheBottomRow)
{
    TFormMeasure& form = StartForms();
    form.ImagePaint->SetSize(640, 480);
    form.ShowCursorPos(12, 0);
    EXPECT_EQ(Panel(form, 1), " X:12 Y:480");
    form.ShowCursorPos(12, 479);
    EXPECT_EQ(Panel(form, 1), " X:12 Y:1");
    form.ImagePaint->SetSize(0, 0);
    form.ShowCursorPos(3, 7);
    EXPECT_EQ(Panel(form, 1), " X:3 Y:7");
}

// With nothing stored, the window starts in Simplified Chinese, and Qt's own dialog buttons are
// translated along with it.
TEST_F(QuorvexTest, StartsInSimplifiedChineseAndSwitchesLanguageFromTheMenu)
{
    const auto qtYes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    TFormMeasure& form = StartForms();
    EXPECT_EQ(form.MenuOpen->text(), QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(qtYes(), QString::fromUtf8("是(&Y)")) << "Qt's own buttons speak the interface language";
    form.MenuLanEnglish->trigger();
    EXPECT_EQ(form.MenuOpen->text(), "&Open");
    EXPECT_EQ(qtYes(), "&Yes");
    EXPECT_EQ(form.MenuFile->title(), "&File");
    EXPECT_EQ(form.SBOpen->toolTip(), "Open File");
    EXPECT_EQ(form.SBDelete->text(), "Del");
    EXPECT_EQ(form.PMDelete->text(), "&Delete");
    // The language items act as a single choice: checking English unchecks the Chinese items.
    EXPECT_TRUE(form.MenuLanEnglish->isChecked());
    EXPECT_FALSE(form.MenuLanChineseSimplified->isChecked());
    form.MenuLanChineseTraditional->trigger();
    EXPECT_EQ(form.MenuOpen->text(), QString::fromUtf8("打開(&O)"));
}

// The tool windows on screen take their captions in the new language where
// they stand: a window hidden and shown anew could be put elsewhere by the
// window manager.
TEST_F(QuorvexTest, LanguageSwitchRecaptionsTheToolWindowsWhereTheyStand)
{
    // The value window is opened and its place noted, so the switch can be checked for not moving
    // it.
    TFormMeasure& form = StartForms();
    form.SetViewOption(OPT_VIEW_ATTR, true);
    ASSERT_TRUE(FormValue->isVisible());
    const QPoint place = FormValue->pos();
    bool hidden = false;
    // Records whether the value window gets any Hide event. It returns false, so every event still
    // reaches the window.
    struct HideWatcher : QObject {
        bool* hidden;
        explicit HideWatcher(bool* flag) : hidden(flag) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                *hidden = true;
            return false;
        }
    } watcher(&hidden);
    FormValue->installEventFilter(&watcher);
    form.MenuLanEnglish->trigger();
    // The filter is removed right after the switch, so only events caused by the switch are
    // counted.
    FormValue->removeEventFilter(&watcher);
    EXPECT_EQ(FormValue->windowTitle(), "Attributes");
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(FormValue->isVisible());
    EXPECT_EQ(FormValue->pos(), place);
}

TEST_F(QuorvexTest, EveryWindowIsTitledWithItsCaptionAloneInEveryLanguage)
{
    TFormMeasure& form = StartForms();
    // All three tool windows are shown, and a line is selected so the digit window has a shape
    // name to show.
    for (const int view : {OPT_VIEW_ATTR, OPT_VIEW_DIGIT, OPT_VIEW_ZOOM})
        form.SetViewOption(view, true);
    MShape* line = form.AddShape(MLine::Create(form.ImagePaint->Canvas(), 10, 10, 60, 10));
    form.SelectShape(line, true);
    form.Document.SetSelected(line);
    form.UpdateSelection(true);
    for (const int language : {LAN_ENGLISH, LAN_CHINESE_SIMPLIFIED, LAN_CHINESE_TRADITIONAL}) {
        form.SetLanguage(language, false);
        const MLan* lan = MLan::GetInstance();
        const auto shown = [](const QWidget& window) { return TitleGivenToTheWindowSystem(window).toStdString(); };
        EXPECT_EQ(shown(form), lan->Texts[1]);
        // The digit window's title is its caption, then " - ", then the selected shape's name,
        // "L1".
        EXPECT_EQ(shown(*FormDigit), lan->Texts[294] + " - L1");
        EXPECT_EQ(shown(*FormValue), lan->Texts[246]);
        EXPECT_EQ(shown(*FormZoom), lan->Texts[247]);
    }
}

// The first switch to English stores the key "551" exactly once, with the value "1".
TEST_F(QuorvexTest, LanguageChoiceIsStoredOnceAndTheCurrentOneWritesNothing)
{
    TFormMeasure& form = StartForms();
    form.MenuLanEnglish->trigger();
    EXPECT_EQ(StoredOptions().count("551"), 1u);
    EXPECT_EQ(StoredOptions().find("551")->second, "1");

    // Choosing the current language again changes and writes nothing.
    form.Param->SetInt(OPT_LANGUAGE, 9, false);
    form.MenuLanEnglish->trigger();
    int language = 0;
    form.Param->GetInt(OPT_LANGUAGE, language);
    EXPECT_EQ(language, 9);
    EXPECT_EQ(StoredOptions().find("551")->second, "1");
}

// Each tool bar takes the caption of its menu item as its window title, which a floating bar
// shows.
TEST_F(QuorvexTest, FloatingToolBarsAreTitledWithTheirMenuCaptions)
{
    TFormMeasure& form = StartForms();
    form.SetLanguage(LAN_ENGLISH, false);
    const std::pair<QToolBar*, QString> titles[] = {{form.ToolBarTool, "Common"},
                                                    {form.ToolBarShape, "Shapes"},
                                                    {form.ToolBarRelation, "Shape Relations"},
                                                    {form.ToolBarEdit, "Edit"}};
    for (const auto& [bar, title] : titles)
        EXPECT_EQ(bar->windowTitle(), title) << bar->objectName().toStdString();

    form.SetLanguage(LAN_CHINESE_TRADITIONAL, false);
    // After the switch, the relation bar's title follows the Traditional Chinese text table.
    EXPECT_EQ(form.ToolBarRelation->windowTitle(), QString::fromStdString(MLan::GetInstance()->Texts[46]));
}

TEST_F(QuorvexTest, EveryToolBarButtonIsInSightAtTheDesignedWidthInEveryLanguage)
{
    TFormMeasure& form = StartForms();
    // The check below only holds at the designed width of 1024.
    ASSERT_EQ(form.width(), 1024);
    for (int language : {LAN_CHINESE_SIMPLIFIED, LAN_ENGLISH, LAN_CHINESE_TRADITIONAL}) {
        form.SetLanguage(language, false);
        // Processing events lets the tool bars lay out again after the texts change length.
        QApplication::processEvents();
        for (QToolBar* bar : {form.ToolBarTool, form.ToolBarShape, form.ToolBarRelation, form.ToolBarEdit}) {
            const QRect inWindow(bar->mapTo(&form, QPoint(0, 0)), bar->size());
            // No bar may reach past the window's right edge.
            EXPECT_LE(inWindow.right(), form.rect().right()) << bar->objectName().toStdString();
            for (QAction* action : bar->actions()) {
                if (action->isSeparator())
                    continue;
                // A button that does not fit goes behind the bar's extension arrow. It then has no
                // visible widget, and the check below fails.
                const QWidget* button = bar->widgetForAction(action);
                EXPECT_TRUE(button && button->isVisible())
                    << action->objectName().toStdString() << " hides behind the extension arrow, language "
                    << language;
            }
        }
    }
}

// The stored language is written before start, so the first texts built are already English.
TEST_F(QuorvexTest, StoredLanguageIsInForceAtTheNextStart)
{
    StoreOptions({{OPT_LANGUAGE, "1"}});
    TFormMeasure& form = StartForms();
    EXPECT_EQ(form.MenuOpen->text(), "&Open");
    EXPECT_EQ(form.SBOpen->toolTip(), "Open File");
    // Loading the language does not write it back.
    EXPECT_EQ(StoredOptions().count("551"), 1u);
}

// Each item is triggered twice. Its element must follow the check each time, and the window ends
// as it started.
TEST_F(QuorvexTest, ViewSwitchesShowAndHideTheirElements)
{
    TFormMeasure& form = StartForms();
    struct Case {
        QAction* item;
        QWidget* element;
    };
    const Case bars[] = {{form.MenuViewTool, form.ToolBarTool},
                         {form.MenuViewShape, form.ToolBarShape},
                         {form.MenuViewRelation, form.ToolBarRelation},
                         {form.MenuViewEdit, form.ToolBarEdit},
                         {form.MenuViewAttr, FormValue}};
    for (const Case& c : bars) {
        const bool before = c.item->isChecked();
        c.item->trigger();
        EXPECT_EQ(c.item->isChecked(), !before) << c.item->objectName().toStdString();
        EXPECT_EQ(c.element->isVisible(), !before) << c.item->objectName().toStdString();
        c.item->trigger();
        EXPECT_EQ(c.element->isVisible(), before) << c.item->objectName().toStdString();
    }
}

// The mark, rule and name switches write their options at once, under keys "404", "406" and "408".
TEST_F(QuorvexTest, DrawingSwitchesAreStoredAtOnceAndTheOthersOnlyAtClosing)
{
    TFormMeasure& form = StartForms();
    for (QAction* item : {form.MenuViewMark, form.MenuViewRule, form.MenuViewName}) {
        const bool before = item->isChecked();
        item->trigger();
        EXPECT_EQ(item->isChecked(), !before);
    }
    const auto stored = StoredOptions();
    EXPECT_EQ(stored.count("404"), 1u);
    EXPECT_EQ(stored.count("406"), 1u);
    EXPECT_EQ(stored.count("408"), 1u);

    // The tool bar switch writes nothing until the window closes, and then writes "0" because the
    // bar was hidden.
    form.MenuViewTool->trigger();
    EXPECT_EQ(StoredOptions().count("401"), 0u);
    form.close();
    EXPECT_EQ(StoredOptions().find("401")->second, "0");
}

// The first run sits in its own block. Destroying the forms and resetting the singletons means the
// second StartForms reads only what the first run stored.
TEST_F(QuorvexTest, ViewSwitchesAndLayoutCarryOverToTheNextRun)
{
    bool valueWindowShown = false;
    {
        TFormMeasure& form = StartForms();
        EXPECT_TRUE(form.ToolBarShape->isVisible());
        form.MenuViewShape->trigger(); // hide the shape tool bar
        form.MenuViewAttr->trigger();  // and toggle the value window
        valueWindowShown = FormValue->isVisible();
        form.resize(700, 500);
        form.close();
        DestroyForms();
        ResetSingletons();
    }
    TFormMeasure& form = StartForms();
    EXPECT_FALSE(form.ToolBarShape->isVisible());
    EXPECT_FALSE(form.MenuViewShape->isChecked());
    EXPECT_EQ(FormValue->isVisible(), valueWindowShown);
    EXPECT_EQ(form.MenuViewAttr->isChecked(), valueWindowShown);
    EXPECT_EQ(form.size(), QSize(700, 500));
}

// The size is packed as height * 10000 + width: 300 * 10000 + 400 = 3000400, a window 400 wide and
// 300 high. With no stored position, it is centred in the available screen area.
TEST_F(QuorvexTest, MainWindowWithNoStoredPlaceStartsCentredOnTheScreen)
{
    StoreOptions({{OPT_SIZE_MAIN, std::to_string(300 * 10000 + 400)}});
    TFormMeasure& form = StartForms();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.pos(), room.topLeft() + QPoint((room.width() - 400) / 2, (room.height() - 300) / 2));
}

// The first tool window's top starts 140 pixels below the main window's top.
TEST_F(QuorvexTest, ToolWindowsWithNoStoredPlaceStandInAColumnAtTheRightEdgeBelowTheToolBars)
{
    TFormMeasure& form = StartForms();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    int top = form.y() + 140; // below the title, menu and tool bars
    for (QWidget* window : {static_cast<QWidget*>(FormValue), static_cast<QWidget*>(FormDigit), static_cast<QWidget*>(FormZoom)}) {
        // A window that would pass the bottom of the screen area ends the column, and the ones
        // after it are not checked.
        if (top + window->height() > room.bottom() + 1)
            break; // no room left: the window manager places the rest
        // Each window is right-aligned 30 pixels from the screen area's right edge. The next one
        // starts 30 pixels below it.
        EXPECT_EQ(window->pos(), QPoint(room.right() + 1 - window->width() - 30, top)) << window->objectName().toStdString();
        top += window->height() + 30;
    }
    EXPECT_GT(top, form.y() + 140) << "no window was placed";
}

// Only x is stored, so y is 0. A stored x of -50 is kept, while -60 and 9000 are both pulled back
// to 0.
TEST_F(QuorvexTest, MainWindowPositionFarOffTheScreenIsPulledBack)
{
    struct Case {
        int storedX;
        int expectedX;
    };
    // y is 0: a packed point reads a negative x back only on the top row.
    const Case cases[] = {{-60, 0}, {-50, -50}, {300, 300}, {9000, 0}};
    for (const Case& c : cases) {
        StoreOptions({{OPT_POS_MAIN, std::to_string(c.storedX)}});
        TFormMeasure& form = StartForms();
        EXPECT_EQ(form.x(), c.expectedX) << c.storedX;
        form.close();
        DestroyForms();
        ResetSingletons();
        // Removing the settings file makes the next case start from only its own stored position.
        QFile::remove("Config/Config.xml");
    }
}

// Runs `seen` when the window system makes `widget`'s window.
class SurfaceCreation : public QObject {
public:
    SurfaceCreation(QWidget* widget, std::function<void()> seen) : Seen(std::move(seen))
    {
        // The filter is installed at construction, so the object must exist before the widget is
        // shown.
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            Seen();
        // Returning false lets the widget handle the event as usual.
        return false;
    }

private:
    std::function<void()> Seen;
};

// 40 * 10000 + 100 = 400100 packs y 40 and x 100.
TEST_F(QuorvexTest, StoredPlaceOfTheFrameIsGivenBeforeTheWindowIsMade)
{
    // On X11 a window placed before the window system makes it is placed by
    // its frame; one placed in between by its client area, with the title
    // bar above the stored place. The offscreen platform places either way
    // right, so the test looks at the order.
    StoreOptions({{OPT_POS_MAIN, std::to_string(40 * 10000 + 100)}});
    CreateForms();
    // Closing answers yes at once, so the close at the end never waits on a question.
    FormMeasure->ConfirmBox = [](const QString&) { return true; };
    std::optional<QPoint> placedWhenMade;
    const SurfaceCreation watch(FormMeasure, [&] {
        // Qt::WA_Moved is set once a position has been given to the widget. Recording pos() here
        // shows the place was set before the surface existed.
        if (FormMeasure->testAttribute(Qt::WA_Moved))
            placedWhenMade = FormMeasure->pos();
    });
    FormMeasure->show();
    ASSERT_TRUE(placedWhenMade.has_value()) << "the window was made before it was placed";
    EXPECT_EQ(*placedWhenMade, QPoint(100, 40));
    QApplication::processEvents();
    // Once events are processed, the frame's top-left corner, not the client area's, stands at the
    // stored place.
    EXPECT_EQ(FormMeasure->frameGeometry().topLeft(), QPoint(100, 40));

    FormMeasure->close();
    // Closing writes the same packed value back under the key "502".
    EXPECT_EQ(StoredOptions().find("502")->second, std::to_string(40 * 10000 + 100));
}

// The position 50 * 10000 + 9000 packs y 50 and x 9000. The size 150 * 10000 + 200 packs a window
// 200 wide and 150 high.
TEST_F(QuorvexTest, ValueWindowStoredBeyondTheScreenIsPlacedAtItsEdge)
{
    // 9000 is beyond every screen the test runs on.
    StoreOptions({{OPT_POS_VALUE, std::to_string(50 * 10000 + 9000)}, {OPT_SIZE_VALUE, std::to_string(150 * 10000 + 200)}});
    TFormMeasure& form = StartForms();
    EXPECT_EQ(FormValue->width(), 200);
    // x is clamped so the window's right edge meets the screen's width. y is kept at 50.
    EXPECT_EQ(FormValue->x(), form.ScreenWidth - 200);
    EXPECT_EQ(FormValue->y(), 50);
}

TEST_F(QuorvexTest, ValueWindowDoesNotGrowBeyondItsLimit)
{
    StartForms();
    // A request of 800 by 700 is clamped to the limit of 600 by 480.
    FormValue->resize(800, 700);
    EXPECT_EQ(FormValue->size(), QSize(600, 480));
}

// Each command's dialog is opened three times and cancelled each time. Every place must be in the
// middle of the screen and equal to the first, so reopening never drifts.
TEST_F(QuorvexTest, DialogsOfTheCommandsOpenInTheMiddleOfTheScreenEveryTime)
{
    TFormMeasure& form = StartForms();
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"summary", [&form] { form.MenuSum->trigger(); }},
        {"ruler management", [&form] { form.MenuRuleEdit->trigger(); }},
        {"options", [&form] { form.MenuOptions->trigger(); }},
        {"about", [&form] { form.MenuAbout->trigger(); }},
        {"preset line", [&form] { form.MenuPresetLine->trigger(); }},
        // Opened from the print preview's button.
        {"print options", [] { FormImagePrintOption->exec(); }},
    };
    for (const Case& c : cases) {
        std::vector<QRect> places;
        for (int opening = 0; opening < 3; ++opening) {
            ModalAnswers answers({[&places](QWidget* modal) {
                places.push_back(SettledGeometry(modal));
                qobject_cast<QDialog*>(modal)->reject();
            }});
            c.open();
            ASSERT_TRUE(answers.AllAnswered()) << c.name;
        }
        for (const QRect& place : places) {
            EXPECT_TRUE(InTheMiddle(place)) << c.name << ": " << PlaceText(place);
            EXPECT_EQ(place, places.front()) << c.name << ": " << PlaceText(place) << " after " << PlaceText(places.front());
        }
    }
}

// The stored option turns exit confirmation on. ConfirmBox is replaced so the question is counted
// and answered without a real message box.
TEST_F(QuorvexTest, ExitAsksOnceWhenConfirmationIsOnAndNoKeepsRunning)
{
    StoreOptions({{OPT_EXIT_CONFIRM, "1"}});
    TFormMeasure& form = StartForms();
    int asked = 0;
    QString question;
    form.ConfirmBox = [&](const QString& text) {
        ++asked;
        question = text;
        return false;
    };
    form.SetLanguage(LAN_ENGLISH, false);
    form.MenuExit->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, "Confirm to exit");
    // Answering no keeps the window open.
    EXPECT_TRUE(form.isVisible());

    form.ConfirmBox = [&](const QString&) { return true; };
    form.MenuExit->trigger();
    // The second exit, answered yes, closes the window.
    EXPECT_FALSE(form.isVisible());
}

// A plain file named Config stands where the folder belongs. Start shows the read error in panel
// 2, and the window still counts its settings as loaded, so it runs on the defaults.
TEST_F(QuorvexTest, UnreadableSettingsShowTheErrorAndRunOnTheDefaults)
{
    // No store can open where the Config folder cannot be made.
    QDir("Config").removeRecursively();
    std::ofstream("Config") << "a file where the folder belongs";
    TFormMeasure& form = StartForms();
    EXPECT_EQ(Panel(form, 2), QString::fromUtf8("读取配置文件错误"));
    EXPECT_TRUE(form.SettingsLoaded);
}

TEST_F(QuorvexTest, CorruptSettingsFileIsKeptAsideAndTheStatusBarSaysWhere)
{
    QFile file("Config/Config.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The XML is cut off mid-element, so it cannot be parsed.
    file.write("<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIE");
    file.close();
    TFormMeasure& form = StartForms();
    // Start must move the bad file aside as exactly one Config-*.xml. The status message names the
    // old path and the new one.
    const QStringList kept = QDir("Config").entryList({"Config-*.xml"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Panel(form, 2), QString::fromUtf8("读取配置文件错误: Config/Config.xml -> Config/") + kept.front());

    // After the file is set aside, a change is stored again in a fresh file.
    form.MenuViewMark->trigger();
    EXPECT_EQ(StoredOptions().count(std::to_string(OPT_VIEW_MARK)), 1u) << "settings are saved again";
}

TEST_F(QuorvexTest, SettingsDatabaseThatDoesNotOpenIsLeftAsItIsAndTheStatusBarSaysWhereSettingsGo)
{
    {
        // Config.dat holds text that is not a database. Settings then go to the XML file, and the
        // status message names both files.
        std::ofstream file("Config/Config.dat");
        file << "lab notes, not a database";
    }
    TFormMeasure& form = StartForms();
    EXPECT_EQ(Panel(form, 2), QString::fromUtf8("读取配置文件错误: Config/Config.dat -> Config/Config.xml"));
    form.MenuViewMark->trigger();
    const std::vector<ConfigRecord> saved = XmlConfigRecords();
    EXPECT_NE(std::find(saved.begin(), saved.end(), ConfigRecord{"DEFAULT", std::to_string(OPT_VIEW_MARK), "0"}),
              saved.end())
        << "settings are saved in the XML file";
    // The file that did not open must be left byte for byte as it was.
    std::ifstream kept("Config/Config.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "lab notes, not a database");
}

// Two passes follow, one with every listed option at INT_MAX and one with every option at INT_MIN.
TEST_F(QuorvexTest, StoredIntegersAtTheirLimitsAreTakenSafely)
{
    // Every option read as an integer, stored at both ends of the int range:
    // the window starts, a line is drawn and hovered under the magnifier.
    const int integerOptions[] = {
        OPT_COLOR_DESIGN, OPT_COLOR_NORMAL, OPT_COLOR_ACTIVE, OPT_COLOR_BRUSH, OPT_COLOR_MARK, OPT_COLOR_MARK_FONT,
        OPT_COLOR_MARK_BG, OPT_MARK_BG, OPT_ACTIVE_WIDTH, OPT_GRAB_FORMAT, OPT_GRAB_STRETCH, OPT_GRAB_CROSS,
        OPT_GRAB_CROSS_COLOR, OPT_GRAB_SAVE_SHAPES, OPT_GRAB_USER_SIZE, OPT_GRAB_WIDTH, OPT_GRAB_HEIGHT,
        OPT_VIEW_TOOL, OPT_VIEW_SHAPE, OPT_VIEW_ATTR, OPT_VIEW_MARK, OPT_VIEW_RELATION, OPT_VIEW_RULE, OPT_VIEW_ZOOM,
        OPT_VIEW_NAME, OPT_VIEW_EDIT, OPT_VIEW_DIGIT, OPT_POS_VALUE, OPT_POS_MAIN, OPT_SIZE_VALUE, OPT_SIZE_MAIN,
        OPT_POS_TOOLBAR_TOOL, OPT_POS_TOOLBAR_RELATION, OPT_POS_ZOOM, OPT_POS_TOOLBAR_SHAPE, OPT_POS_TOOLBAR_EDIT,
        OPT_POS_RULE_HORI_VERT, OPT_POS_DIGIT, OPT_UNUSED_552, OPT_UNUSED_553, OPT_DRAG_DRAW,
        OPT_MARK_NEW_SHAPE, OPT_RULE_USER, OPT_RULE_MAG, OPT_UNUSED_708, OPT_DECIMAL_LENGTH, OPT_MARK_FONT,
        OPT_MARK_FONT_CHARSET, OPT_MARK_FONT_HEIGHT, OPT_MARK_FONT_SIZE, OPT_LINE_VERT, OPT_LINE_VERT_WIDTH,
        OPT_LINE_VERT_DOT, OPT_UNUSED_1001, OPT_UNUSED_1002, OPT_UNUSED_1003, OPT_UNUSED_1004, OPT_UNUSED_1005,
        OPT_PRINT_INFO, OPT_PRINT_ATTR, OPT_PRINT_MAG};
    for (const int limit : {INT_MAX, INT_MIN}) {
        QFile::remove("Config/Config.xml");
        std::map<int, std::string> stored;
        for (const int id : integerOptions)
            stored[id] = std::to_string(limit);
        // Exit confirmation is turned off so form.close() does not stop on a question.
        stored[OPT_EXIT_CONFIRM] = "0";
        StoreOptions(stored);
        // Singletons are reset before start, so each pass reads its values fresh from the store.
        ResetSingletons();
        TFormMeasure& form = StartForms();
        PaintBoxInput input(form);
        // Two clicks draw a line. The last move hovers over it, so the line is both drawn and
        // shown under the hover with the extreme values in force.
        form.MenuLineClick();
        input.Click({40, 40});
        input.Move({90, 60});
        input.Click({120, 80});
        input.Move({80, 60});
        EXPECT_EQ(form.ShapeList.size(), 1u) << limit;
        form.close();
        DestroyForms();
    }
}

TEST_F(QuorvexTest, SettingsDatabaseHeldByAnotherProgramIsNamedAndNoOtherStoreIsStarted)
{
    // A database is created with one stored option, and then a second connection opens the same
    // file.
    CreateConfigDatabase({{"DEFAULT", std::to_string(OPT_VIEW_MARK), "1"}});
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(TDMMain::ConfigDatabaseFile, &holder), SQLITE_OK);
    // An exclusive transaction on that second connection holds the file for the whole start.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The busy wait is shortened to 300 ms so start gives up quickly. It is reset right after, so
    // later tests use the normal wait.
    MParam::SetBusyWaitForTesting(std::chrono::milliseconds(300));
    TFormMeasure& form = StartForms();
    MParam::SetBusyWaitForTesting(std::nullopt);
    EXPECT_EQ(Panel(form, 2), QString::fromUtf8("\"Config/Config.dat\" 正被其他程序占用，设置不会保存"));
    form.MenuViewMark->trigger();
    // The only file in Config must still be Config.dat, so no XML file is started as a fallback.
    EXPECT_EQ(QDir("Config").entryList(QDir::Files), QStringList{"Config.dat"}) << "nothing is written elsewhere";
    sqlite3_close(holder);
}

// The folder is made read-only only after start, so start itself writes freely, and the first
// refused write comes from the case's change.
TEST_F(QuorvexTest, FirstWriteThatAReadOnlyConfigFolderRefusesIsToldOnce)
{
    // The first refused write may come from any change; a language switch
    // also renews every text of the window, the status bar's included.
    struct Case {
        const char* FirstChange;
        // A pointer to a member, so each case can trigger a different menu item of the same form.
        QAction* TFormMeasure::*Action;
        const char* Message;
    };
    const Case cases[] = {
        {"ruler", &TFormMeasure::MenuViewRule, "无法保存设置到 \"Config/Config.xml\""},
        {"language", &TFormMeasure::MenuLanEnglish, "Cannot save settings in \"Config/Config.xml\""},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the Config folder and the window from nothing.
        DestroyForms();
        ResetSingletons();
        QDir("Config").removeRecursively();
        QDir().mkdir("Config");
        StoreOptions({{OPT_EXIT_CONFIRM, "0"}});
        TFormMeasure& form = StartForms();
        ReadOnlyFolder readOnly("Config");
        if (!readOnly.Applied())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        (form.*c.Action)->trigger();
        // The ruler case is told in Simplified Chinese, the starting language. The language case
        // is told in English, because the switch renews the status bar's text.
        EXPECT_EQ(Panel(form, 2), QString::fromUtf8(c.Message)) << c.FirstChange;
        // Clearing panel 2 lets the next check see whether a second refusal writes a message
        // again.
        form.ShowStatus("", STATUS_MESSAGE);
        form.MenuViewRule->trigger();
        // A second refused write in the same session must leave the panel empty.
        EXPECT_EQ(Panel(form, 2), QString()) << "told once a session, first change " << c.FirstChange;
        EXPECT_TRUE(form.isVisible()) << "the program goes on";
    }
}

// Here the folder is read-only before start, so the refusal is told at start, in the stored
// language: "1" English, "2" Simplified, "3" Traditional.
TEST_F(QuorvexTest, SettingsThatCannotBeSavedStayToldInTheLanguageShown)
{
    struct Case {
        const char* StoredLanguage;
        const char* AtStart;
    };
    const Case cases[] = {
        {"1", "Cannot save settings in \"Config/Config.xml\""},
        {"2", "无法保存设置到 \"Config/Config.xml\""},
        {"3", "無法儲存設定到 \"Config/Config.xml\""},
    };
    for (const Case& c : cases) {
        DestroyForms();
        ResetSingletons();
        QDir("Config").removeRecursively();
        QDir().mkdir("Config");
        StoreOptions({{OPT_EXIT_CONFIRM, "0"}, {OPT_LANGUAGE, c.StoredLanguage}});
        ReadOnlyFolder readOnly("Config");
        if (!readOnly.Applied())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        TFormMeasure& form = StartForms();
        EXPECT_EQ(Panel(form, 2), QString::fromUtf8(c.AtStart)) << "stored language " << c.StoredLanguage;
        // Switching through Traditional Chinese to English must renew the standing message each
        // time.
        form.MenuLanChineseTraditional->trigger();
        form.MenuLanEnglish->trigger();
        EXPECT_EQ(Panel(form, 2), "Cannot save settings in \"Config/Config.xml\"") << c.StoredLanguage;
        form.MenuLanChineseSimplified->trigger();
        // The message is renewed again in Simplified Chinese, so it follows every switch.
        EXPECT_EQ(Panel(form, 2), QString::fromUtf8("无法保存设置到 \"Config/Config.xml\"")) << c.StoredLanguage;
    }
}

// CtrlDown is set directly, standing in for a held key. Choosing the line tool then makes it
// sticky and checks both its menu item and its button.
TEST_F(QuorvexTest, ShapeToolChosenWithCtrlIsFramedAsSticky)
{
    TFormMeasure& form = StartForms();
    form.CtrlDown = true;
    form.SetToolButtons(form.MenuLine);
    EXPECT_TRUE(form.StickyTool);
    EXPECT_TRUE(form.MenuLine->isChecked());
    EXPECT_TRUE(form.SBLine->isChecked());
    EXPECT_FALSE(form.SBArrow->isChecked());
    EXPECT_TRUE(form.PaintOrna->isVisible());
    const QRect button = form.ToolBarShape->widgetForAction(form.SBLine)->geometry();
    // The frame around a sticky tool is 1 pixel larger than the button on every side.
    EXPECT_EQ(form.PaintOrna->geometry(), button.adjusted(-1, -1, 1, 1));

    // With Ctrl released, choosing the arrow ends the sticky state and hides the frame.
    form.CtrlDown = false;
    form.SetToolButtons(form.MenuArrow);
    EXPECT_FALSE(form.StickyTool);
    EXPECT_FALSE(form.PaintOrna->isVisible());
    EXPECT_TRUE(form.SBArrow->isChecked());
}

// The arrow chosen with Ctrl held is sticky, but no frame is drawn around it.
TEST_F(QuorvexTest, ArrowChosenWithCtrlHeldIsStickyWithoutAFrame)
{
    TFormMeasure& form = StartForms();
    form.CtrlDown = true;
    form.MenuArrowClick();
    EXPECT_EQ(form.Mode, MODE_SELECT);
    EXPECT_TRUE(form.StickyTool);
    EXPECT_FALSE(form.PaintOrna->isVisible());
    EXPECT_TRUE(form.SBArrow->isChecked());
}

TEST_F(QuorvexTest, CalibrationModeKeepsTheToolChecks)
{
    TFormMeasure& form = StartForms();
    // In rule mode, choosing a tool leaves the arrow checked and the line unchecked.
    form.SelectToolMode(MODE_RULE);
    form.SetToolButtons(form.MenuLine);
    EXPECT_TRUE(form.MenuArrow->isChecked());
    EXPECT_FALSE(form.MenuLine->isChecked());
}

TEST_F(QuorvexTest, SpeedButtonGlyphsAreSharpAtOneAndTwoTimesScale)
{
    TFormMeasure& form = StartForms();
    for (QAction* button : {form.SBOpen, form.SBLine, form.SBCircle, form.SBPointLine, form.SBLock}) {
        // Each glyph is drawn at 24 pixels and at 48 pixels.
        for (int size : {24, 48}) {
            const QImage glyph = button->icon().pixmap(size, size).toImage();
            ASSERT_EQ(glyph.width(), size) << button->objectName().toStdString();
            int inked = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    inked += qAlpha(glyph.pixel(x, y)) > 0;
            // More than a fortieth of the area must be inked. That is over 14 pixels at 24 (576 /
            // 40) and over 57 at 48 (2304 / 40).
            EXPECT_GT(inked, size * size / 40) << button->objectName().toStdString() << " at " << size;
        }
    }
}

// The main window's glyphs come ready drawn at the sizes menus and tool bars
// show them, at one and two times scale, so starting parses no SVG document;
// each is the SVG glyph's own drawing, enabled and greyed.
TEST_F(QuorvexTest, GlyphsAreTheSvgDrawingsReadyAtTheShownSizes)
{
    const QList<QSize> shownSizes{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    TFormMeasure& form = StartForms();
    int glyphs = 0;
    // Every action with an icon must carry exactly the four sizes, in this order, and at least 30
    // actions must have icons.
    for (const QAction* action : form.findChildren<QAction*>()) {
        if (action->icon().isNull())
            continue;
        ++glyphs;
        EXPECT_EQ(action->icon().availableSizes(), shownSizes) << action->objectName().toStdString();
    }
    EXPECT_GE(glyphs, 30);

    int compared = 0;
    // Each SVG in :/icons is paired with the .ico of the same base name.
    for (const QFileInfo& svg : QDir(QStringLiteral(":/icons"), QStringLiteral("*.svg")).entryInfoList()) {
        const QString name = svg.completeBaseName();
        const QIcon drawn(svg.filePath());
        const QIcon ready(QStringLiteral(":/icons/%1.ico").arg(name));
        for (const QSize& size : shownSizes) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                // Both images are converted to ARGB32, so the comparison looks at pixels and not
                // at the image format.
                const QImage expected = drawn.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
                const QImage shown = ready.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
                ASSERT_FALSE(expected.isNull()) << name.toStdString();
                EXPECT_EQ(shown, expected) << name.toStdString() << " at " << size.width() << ", mode " << mode;
            }
        }
        ++compared;
    }
    // Exactly 30 SVG files must have been compared.
    EXPECT_EQ(compared, 30);
}

// Draws the ruler on a plain white picture and measures its line.
class RulerTest : public WorkspaceTest {
protected:
    // The picture is 640 by 480 unless a width is given. The scale is set in mm with the ruler
    // view on and OPT_RULE_MAG off. None of these options are stored.
    TFormMeasure& Calibrated(double scale, int width = 640)
    {
        TFormMeasure& form = StartForms();
        form.ImageBitmap->SetSize(width, 480);
        form.Param->SetDouble(OPT_RULE_SCALE, scale, false);
        form.Param->SetText(OPT_RULE_UNIT, "mm", false);
        form.Param->SetBool(OPT_VIEW_RULE, true, false);
        form.Param->SetBool(OPT_RULE_MAG, false, false);
        // The default ruler colour is white, as the picture here.
        form.Param->SetColor(OPT_COLOR_NORMAL, int(clRed));
        return form;
    }
    // Columns of the ruler's row (y = height - 20) painted in the ruler colour.
    static std::pair<int, int> RulerSpan(const TFormMeasure& form)
    {
        const TColor color = TColor(form.Param->GetColor(OPT_COLOR_NORMAL));
        const int y = form.BufferBitmap->Height() - 20;
        int first = -1;
        int last = -1;
        for (int x = 0; x < form.BufferBitmap->Width(); ++x) {
            if (form.BufferBitmap->Canvas()->Pixels(x, y) == color) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }
};

TEST_F(RulerTest, DefaultLengthKeepsOneSignificantDigit)
{
    struct Case {
        double scale;
        double length;
    };
    // Each expected length has one significant digit.
    const Case cases[] = {{0.01, 0.5}, {0.0147, 0.7}, {14.68, 700}, {1e-9, 1e-6}, {1e8, 1e9}};
    for (const Case& c : cases) {
        TFormMeasure& form = Calibrated(c.scale);
        // The tolerance is relative to the length, so cases from 1e-6 to 1e9 are held to the same
        // precision.
        EXPECT_NEAR(form.DefaultRulerLength(), c.length, c.length * 1e-9) << c.scale;
        DestroyForms();
        ResetSingletons();
    }
}

TEST_F(RulerTest, RulerSpansItsLengthInPixelsAtThreeQuartersOfTheWidth)
{
    struct Case {
        double scale;
        int pixels;
    };
    // At scale 0.01, the ruler is 0.5 mm, or 50 pixels. At 0.0147 it is 0.7 mm, and 0.7 / 0.0147 ≈
    // 47.6 rounds to 48 pixels.
    const Case cases[] = {{0.01, 50}, {0.0147, 48}};
    for (const Case& c : cases) {
        TFormMeasure& form = Calibrated(c.scale);
        form.RedrawImage();
        // The ruler is centred at three quarters of 640, which is 480. For 50 pixels it spans 455
        // to 505, and for 48 pixels 456 to 504.
        const int x0 = (640 / 4) * 3 - c.pixels / 2;
        EXPECT_EQ(RulerSpan(form), std::make_pair(x0, x0 + c.pixels)) << c.scale;
        // The paint box shows the buffer.
        EXPECT_EQ(form.ImagePaint->ScreenImage(), form.BufferBitmap->Image());
        DestroyForms();
        ResetSingletons();
    }
}

TEST_F(RulerTest, UserLengthUpToTenTimesTheDefaultIsUsed)
{
    struct Case {
        double user;
        int pixels;
    };
    // Scale 0.01 mm per pixel: the default ruler is 0.5 mm, 50 pixels.
    const Case cases[] = {{5.0, 500}, {5.5, 50}, {0.05, 5}, {0.04, 50}};
    for (const Case& c : cases) {
        // The picture is 1280 wide, so a 500-pixel ruler centred at 960 (710 to 1210) fits inside
        // it.
        TFormMeasure& form = Calibrated(0.01, 1280);
        form.Param->SetBool(OPT_RULE_USER, true, false);
        form.Param->SetDouble(OPT_RULE_USER_VALUE, c.user, false);
        form.RedrawImage();
        const auto [first, last] = RulerSpan(form);
        EXPECT_EQ(last - first, c.pixels) << c.user;
        DestroyForms();
        ResetSingletons();
    }
}

TEST_F(RulerTest, RulerTextIsTheLengthFollowedByTheUnit)
{
    TFormMeasure& form = Calibrated(0.01);
    form.RedrawImage();
    // The text "0.5mm" is centred 25 pixels above the ruler line.
    TBitmap expected;
    expected.SetSize(640, 480);
    TCanvas* canvas = expected.Canvas();
    canvas->Font = form.BufferBitmap->Canvas()->Font;
    canvas->Font.Color = TColor(form.Param->GetColor(OPT_COLOR_NORMAL));
    canvas->Brush.Style = bsClear;
    // The ruler starts at 455 and ends at 505, so the text is centred on 480. It is drawn at row
    // 435, which is 25 above the ruler row 460.
    const int x0 = 480 - 25;
    canvas->TextOut((x0 + x0 + 50) / 2 - form.Tool->TextWidth("0.5mm") / 2, 460 - 25, "0.5mm");
    // Only the area around the text is compared, and it stays clear of the ruler line in row 460.
    for (int y = 430; y < 455; ++y)
        for (int x = 400; x < 560; ++x)
            ASSERT_EQ(form.BufferBitmap->Canvas()->Pixels(x, y), expected.Canvas()->Pixels(x, y)) << x << "," << y;
}

TEST_F(RulerTest, NoRulerWithoutCalibration)
{
    // With scale 0, no pixel takes the ruler colour.
    TFormMeasure& form = Calibrated(0.0);
    form.RedrawImage();
    EXPECT_EQ(RulerSpan(form), std::make_pair(-1, -1));
}

TEST_F(RulerTest, UnequalCalibrationShrinksTheBufferOutsideCalibration)
{
    TFormMeasure& form = Calibrated(0.0);
    form.RulerAspect = RULER_ASPECT_WIDTH;
    // With RulerAspect set to width and a ratio of 0.5, the buffer and paint box are 320 wide (640
    // * 0.5), while the height stays 480.
    form.RulerRatio = 0.5;
    form.RedrawImage();
    EXPECT_EQ(form.BufferBitmap->Width(), 320);
    EXPECT_EQ(form.ImagePaint->Width(), 320);
    EXPECT_EQ(form.ImagePaint->Height(), 480);
    // In rule mode the picture is shown unscaled, at its full 640 width.
    form.SelectToolMode(MODE_RULE);
    form.RedrawImage();
    EXPECT_EQ(form.ImagePaint->Width(), 640);
}

} // namespace

namespace {

using SmallWindowsTest = WorkspaceTest;

TEST_F(SmallWindowsTest, ToolChosenWithCtrlHeldStaysStickyUntilTheArrow)
{
    TFormMeasure& form = StartForms();
    // A real key event sent to the window sets CtrlDown, and the key release below clears it.
    QTest::keyPress(form.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(form.CtrlDown);
    form.SBLine->trigger();
    EXPECT_TRUE(form.StickyTool);
    EXPECT_TRUE(form.PaintOrna->isVisible());
    // Releasing Ctrl does not end the sticky state. Only choosing the arrow does.
    QTest::keyRelease(form.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(form.CtrlDown);
    form.MenuArrow->trigger();
    EXPECT_FALSE(form.StickyTool);
    EXPECT_FALSE(form.PaintOrna->isVisible());
}

TEST_F(SmallWindowsTest, PaintBoxSitsInTheScrollAreaAtTheOrigin)
{
    TFormMeasure& form = StartForms();
    // The paint box is the scroll area's widget and sits at its origin, and the mark editor starts
    // hidden.
    EXPECT_EQ(form.ScrollBoxPaint->widget(), form.ImagePaint);
    EXPECT_EQ(form.ImagePaint->pos(), QPoint(0, 0));
    EXPECT_EQ(form.centralWidget(), form.ScrollBoxPaint);
    EXPECT_FALSE(form.EditMark->isVisible());
}

TEST_F(SmallWindowsTest, ValueWindowTakesItsCaptionAndClosingItSwitchesTheViewOff)
{
    TFormMeasure& form = StartForms();
    form.SetLanguage(LAN_ENGLISH, false);
    form.SetViewOption(OPT_VIEW_ATTR, true);
    ASSERT_TRUE(FormValue->isVisible());
    EXPECT_EQ(FormValue->windowTitle(), "Attributes");
    // Closing the value window itself unchecks the view item that shows it.
    FormValue->close();
    EXPECT_FALSE(FormValue->isVisible());
    EXPECT_FALSE(form.MenuViewAttr->isChecked());
}

TEST_F(SmallWindowsTest, AboutBoxShowsItsLinesAndEndsWithOk)
{
    TFormMeasure& form = StartForms();
    form.SetLanguage(LAN_ENGLISH, false);
    int result = -1;
    // The zero-delay timer fires inside the about box's modal loop, where the texts can be checked
    // and OK clicked.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(AboutBox->windowTitle(), "About");
        EXPECT_EQ(AboutBox->Version->text(), "Version: 6.0");
        EXPECT_EQ(AboutBox->OKButton->text(), "Confirm");
        AboutBox->OKButton->click();
    });
    QObject::connect(AboutBox, &QDialog::finished, [&](int code) { result = code; });
    form.MenuAbout->trigger();
    // Clicking OK ends the dialog with result 1.
    EXPECT_EQ(result, 1);
}

TEST_F(SmallWindowsTest, ClosingTheGrabAndCompareWindowsChangesNothing)
{
    TFormMeasure& form = StartForms();
    const QImage before = form.ImageBitmap->Image();
    for (QAction* command : {form.MenuGrab, form.SBCompare, form.SBCompareDyn}) {
        // The deferred close ends whichever modal the command opened, before any input reaches it.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        command->trigger();
    }
    // Opening and closing the three windows must leave the picture unchanged.
    EXPECT_EQ(form.ImageBitmap->Image(), before);
}

} // namespace

namespace {

using SettingsTest = WorkspaceTest;

TEST_F(SettingsTest, CalibrationIsKeptFromRunToRunOnlyWhenAskedFor)
{
    struct Case {
        const char* keep;
        double scale;
        std::string unit;
    };
    // With "0", nothing of the stored calibration is loaded: the scale is 0 and the unit empty.
    // With "1", the scale 0.5 mm and the horizontal value 0.25 are loaded.
    const Case cases[] = {{"0", 0.0, ""}, {"1", 0.5, "mm"}};
    for (const Case& c : cases) {
        // The kept scale is derived anew from the current ruler (709-712).
        StoreOptions({{OPT_RULE_LOAD_SAVED, c.keep}, {OPT_RULE_SCALE, "0.5"}, {OPT_RULE_UNIT, "mm"},
                      {OPT_RULE_VALUE_HORI, "0.25"}, {OPT_RULE_VALUE_VERT, "0.5"}, {OPT_RULE_UNIT_HORI, "mm"},
                      {OPT_RULE_UNIT_VERT, "mm"}});
        TFormMeasure& form = StartForms();
        EXPECT_EQ(form.Param->GetScale(), c.scale) << c.keep;
        std::string unit;
        form.Param->GetText(OPT_RULE_UNIT, unit);
        EXPECT_EQ(unit, c.unit) << c.keep;
        double hori = -1;
        form.Param->GetDouble(OPT_RULE_VALUE_HORI, hori);
        EXPECT_EQ(hori, c.scale > 0 ? 0.25 : 0.0) << c.keep;
        form.close();
        DestroyForms();
        ResetSingletons();
        // Resetting in memory leaves the stored calibration alone.
        EXPECT_EQ(StoredOptions().find("702")->second, "0.5");
        QFile::remove("Config/Config.xml");
    }
}

TEST_F(SettingsTest, HiddenToolBarKeepsThePlaceStoredBefore)
{
    // The tool bar is hidden before closing and the edit bar stays visible.
    StoreOptions({{OPT_POS_TOOLBAR_TOOL, "123"}, {OPT_POS_TOOLBAR_EDIT, "456"}});
    TFormMeasure& form = StartForms();
    form.MenuViewTool->trigger();
    ASSERT_FALSE(form.ToolBarTool->isVisible());
    ASSERT_TRUE(form.ToolBarEdit->isVisible());
    form.close();
    const auto stored = StoredOptions();
    // A hidden bar writes nothing new, so "505" keeps the stored "123".
    EXPECT_EQ(stored.find("505")->second, "123");
    const QPoint edit = form.ToolBarEdit->pos();
    // A visible bar stores its current place, packed as y * 10000 + x.
    EXPECT_EQ(stored.find("509")->second, std::to_string(edit.y() * 10000 + edit.x()));
}

TEST_F(SettingsTest, MarkFontOptionsGoToThePaintBoxAndTheBuffer)
{
    StoreOptions({{OPT_MARK_FONT, "1"}, {OPT_MARK_FONT_NAME, "DejaVu Sans"}, {OPT_MARK_FONT_CHARSET, "390"},
                  {OPT_MARK_FONT_HEIGHT, "-20"}, {OPT_MARK_FONT_SIZE, "14"}});
    TFormMeasure& form = StartForms();
    const TFont& font = form.ImagePaint->Canvas()->Font;
    EXPECT_EQ(font.Name, "DejaVu Sans");
    // Only the low byte of the charset is kept: 390 & 0xFF = 134.
    EXPECT_EQ(font.Charset, 390 & 0xFF);
    EXPECT_EQ(font.Size, 14); // the size, set last, decides
    // The buffer's canvas gets the same font as the paint box's canvas.
    EXPECT_EQ(form.BufferBitmap->Canvas()->Font, font);

    // With the option off, applying the font puts both canvases back to a default TFont.
    form.Param->SetBool(OPT_MARK_FONT, false, false);
    form.ApplyMarkFont();
    EXPECT_EQ(form.ImagePaint->Canvas()->Font, TFont{});
    EXPECT_EQ(form.BufferBitmap->Canvas()->Font, TFont{});
}

} // namespace

namespace {

using ToolBarLayoutTest = WorkspaceTest;

std::string Packed(int x, int y)
{
    // Packs a place as y * 10000 + x. For example, Packed(400, 30) gives "300400".
    return std::to_string(y * 10000 + x);
}

TEST_F(ToolBarLayoutTest, DockedBarsLineUpInRowsByTheirStoredPlaces)
{
    // The shape and tool bars share row 30, with the shape bar further left. The relation and edit
    // bars share row 70, with the relation bar further left.
    StoreOptions({{OPT_POS_TOOLBAR_SHAPE, Packed(0, 30)},
                  {OPT_POS_TOOLBAR_TOOL, Packed(400, 30)},
                  {OPT_POS_TOOLBAR_RELATION, Packed(0, 70)},
                  {OPT_POS_TOOLBAR_EDIT, Packed(200, 70)}});
    TFormMeasure& form = StartForms();
    // Events are processed so the docked bars are laid out before their places are read.
    QApplication::processEvents();
    EXPECT_EQ(form.ToolBarShape->y(), form.ToolBarTool->y());
    EXPECT_LT(form.ToolBarShape->x(), form.ToolBarTool->x());
    EXPECT_EQ(form.ToolBarRelation->y(), form.ToolBarEdit->y());
    EXPECT_GT(form.ToolBarRelation->y(), form.ToolBarShape->y());
    EXPECT_LT(form.ToolBarRelation->x(), form.ToolBarEdit->x());
    EXPECT_TRUE(form.ToolBarEdit->isVisible());
}

TEST_F(ToolBarLayoutTest, BarArrangementCarriesOverToTheNextRun)
{
    std::map<std::string, QRect> before;
    {
        // The first run starts from this stored arrangement and records each bar's geometry before
        // closing.
        StoreOptions({{OPT_POS_TOOLBAR_EDIT, Packed(0, 30)},
                      {OPT_POS_TOOLBAR_TOOL, Packed(300, 30)},
                      {OPT_POS_TOOLBAR_SHAPE, Packed(0, 70)},
                      {OPT_POS_TOOLBAR_RELATION, Packed(0, 110)}});
        TFormMeasure& form = StartForms();
        QApplication::processEvents();
        for (QToolBar* bar : {form.ToolBarTool, form.ToolBarShape, form.ToolBarRelation, form.ToolBarEdit})
            before[bar->objectName().toStdString()] = bar->geometry();
        form.close();
        DestroyForms();
        ResetSingletons();
    }
    TFormMeasure& form = StartForms();
    QApplication::processEvents();
    // After a fresh start, every bar must stand exactly where it stood when the first run closed.
    for (QToolBar* bar : {form.ToolBarTool, form.ToolBarShape, form.ToolBarRelation, form.ToolBarEdit})
        EXPECT_EQ(bar->geometry(), before[bar->objectName().toStdString()]) << bar->objectName().toStdString();
}

} // namespace
