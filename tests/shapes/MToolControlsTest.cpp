/*
 * Checks the key filters that MTool hangs on line edits, and EnableControl's colours. Each filter
 * takes an edit and a key by reference, and then keeps the key, turns it into another key, or sets
 * it to 0 to swallow it. Table tests call the filters directly against a text already set in the
 * edit. Fixture tests install a filter on a shown, focused edit and type through QTest, so a key
 * goes from the event through the filter into QLineEdit. The last tests check the base and text
 * colours EnableControl gives an enabled and a disabled edit.
 */
#include "shapes/MTool.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each row sets the edit's text before the key, because a filter decides from what the box already
// holds. For example, '.' after "3" is kept, but after "3.5" it is swallowed.
TEST(MToolKeyFilters, FiltersKeepTurnOrSwallowEachKey)
{
    // filterName is there only to label a failing row, since a function pointer alone does not say
    // which filter it was.
    const struct {
        MTool::KeyFilter filter;
        const char* filterName;
        const char* text;
        char key;
        char result; // 0: swallowed
    } cases[] = {
        {&MTool::KeyPressInteger, "integer", "", '5', '5'},
        {&MTool::KeyPressInteger, "integer", "", '\b', '\b'},
        {&MTool::KeyPressInteger, "integer", "", 'a', 0},
        {&MTool::KeyPressInteger, "integer", "", '.', 0},
        {&MTool::KeyPressInteger, "integer", "", ',', 0},
        {&MTool::KeyPressInteger, "integer", "", '-', 0},
        {&MTool::KeyPressInteger, "integer", "", ' ', 0},
        {&MTool::KeyPressInteger, "integer", "1", 'e', 0},
        {&MTool::KeyPressDecimal, "decimal", "3", '.', '.'},
        {&MTool::KeyPressDecimal, "decimal", "3.5", '.', 0},
        {&MTool::KeyPressDecimal, "decimal", "3.5", '7', '7'},
        {&MTool::KeyPressDecimal, "decimal", "3", '-', 0},
        {&MTool::KeyPressDecimal, "decimal", "3", ',', '.'}, // a decimal comma is typed as the point
        {&MTool::KeyPressDecimal, "decimal", "3.5", ',', 0},
        {&MTool::KeyPressDecimal, "decimal", "3,5", '.', 0}, // one separator, even a pasted comma
        {&MTool::KeyPressDecimal, "decimal", "3", 'e', 0}, // no exponent: the box shows a plain number
        {&MTool::KeyPressDecimal, "decimal", "3", 'E', 0},
        {&MTool::KeyPressDecimal, "decimal", "3.5", 'e', 0},
        {&MTool::KeyPressDecimal, "decimal", "3e", '-', 0},
        {&MTool::KeyPressDecimal, "decimal", "3", '+', 0},
        {&MTool::KeyPressSignedDecimal, "signed", "12", '-', '-'},
        {&MTool::KeyPressSignedDecimal, "signed", "-12", '-', 0},
        {&MTool::KeyPressSignedDecimal, "signed", "-12", '.', '.'},
        {&MTool::KeyPressSignedDecimal, "signed", "-12", ',', '.'},
        {&MTool::KeyPressSignedDecimal, "signed", "-1.2", '.', 0},
        {&MTool::KeyPressSignedDecimal, "signed", "", '\b', '\b'},
        {&MTool::KeyPressSignedDecimal, "signed", "", 'e', 0},
        {&MTool::KeyPressSignedDecimal, "signed", "-1", 'e', 0},
        {&MTool::KeyPressSignedDecimal, "signed", "-1e", '-', 0},
        {&MTool::KeyPressSignedDecimal, "signed", "", char(0xB9), 0}, // an upper-half byte
    };
    // One edit serves every row: setText replaces the whole text, so no row inherits an earlier
    // row's text.
    QLineEdit edit;
    for (const auto& c : cases) {
        edit.setText(c.text);
        // The filter writes its verdict back into this copy, which leaves c.key intact for the
        // failure message.
        char key = c.key;
        c.filter(&edit, key);
        // int(c.key) prints control and upper-half bytes such as '\b' or char(0xB9) as numbers
        // rather than raw bytes.
        EXPECT_EQ(key, c.result) << c.filterName << " on \"" << c.text << "\" key " << int(c.key);
    }
}

// With no control the key passes unchanged. 'x' is used because, on an edit, the integer and
// decimal filters swallow it, as the typing tests below show.
TEST(MToolKeyFilters, WithoutAControlTheKeyIsKept)
{
    for (const MTool::KeyFilter filter : {&MTool::KeyPressInteger, &MTool::KeyPressDecimal, &MTool::KeyPressSignedDecimal}) {
        char key = 'x';
        filter(nullptr, key);
        EXPECT_EQ(key, 'x');
    }
}

TEST(MToolKeyFilters, KeyTests)
{
    EXPECT_TRUE(MTool::IsBackspaceKey(8));
    // Only 8 counts as backspace; 127 (DEL) does not.
    EXPECT_FALSE(MTool::IsBackspaceKey(127));
    EXPECT_TRUE(MTool::IsDigitKey('0'));
    EXPECT_TRUE(MTool::IsDigitKey('9'));
    EXPECT_FALSE(MTool::IsDigitKey('/'));
    // A byte from the upper half is no digit, even though it is a printable Latin-1 sign.
    EXPECT_FALSE(MTool::IsDigitKey(char(0xB0)));
    QLineEdit edit("1-2");
    // "1-2" already holds a minus, so a second one is refused wherever the cursor is.
    EXPECT_FALSE(MTool::IsMinusKeyAllowed(&edit, '-'));
    EXPECT_TRUE(MTool::IsPointKeyAllowed(&edit, '.'));
    // Only '.' passes this check. A comma is turned into '.' by the filters themselves, as the
    // table rows above show.
    EXPECT_FALSE(MTool::IsPointKeyAllowed(&edit, ','));
}

// The edit is shown, made the active window and focused so that QTest's key clicks reach it as
// real key events and pass through the installed filter.
class KeyFilterOnEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
    }
    QLineEdit edit;
};

TEST_F(KeyFilterOnEdit, DecimalEditTakesDigitsAndOnePoint)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressDecimal);
    // Traced: '1' and '2' are kept, 'a' is swallowed, '.' is kept, '3' is kept, the second '.' is
    // swallowed, '4' is kept, '-' is swallowed, ',' is swallowed because a point already exists,
    // 'x' and the space are swallowed, and '5' is kept, which gives "12.345".
    QTest::keyClicks(&edit, "12a.3.4-,x 5");
    EXPECT_EQ(edit.text(), "12.345");
}

// Numbers are read with a point whatever the locale: a typed decimal comma
// shows as the point it will be read as, and no exponent gets in, so the box
// always shows the plain number that will be used.
TEST_F(KeyFilterOnEdit, DecimalEditShowsTheNumberThatWillBeUsed)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressDecimal);
    // Traced for two rows: in "1,2,3" the first comma becomes the point and the second is
    // swallowed, giving "1.23". In "1e-4" both 'e' and '-' are dropped, giving "14", which is the
    // number that will then be read.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"0,3", "0.3"},
        {"1,2,3", "1.23"},
        {"1.2,3", "1.23"},
        {"1e-4", "14"},
        {"2.5E3", "2.53"},
        {"e5", "5"},
        {"ab0.0.5e", "0.05"},
        {"1e1", "11"},
    };
    for (const auto& c : cases) {
        edit.clear();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.shown) << c.typed;
        double value = 0;
        EXPECT_TRUE(MTool::TextToNumber(edit.text().toStdString(), value)) << c.typed;
        EXPECT_EQ(value, QString(c.shown).toDouble()) << c.typed;
    }
}

TEST_F(KeyFilterOnEdit, ATurnedKeyKeepsTheBoxRules)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressDecimal);
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    // With three characters at most, "12,5" gives '1', '2' and ',' turned into '.'. The '5' is
    // refused by the length limit, so a turned key still counts against it.
    edit.setMaxLength(3);
    QTest::keyClicks(&edit, "12,5");
    EXPECT_EQ(edit.text(), "12.");
    // Three textEdited signals, one for each accepted key, show that the turned comma arrives as
    // an ordinary typed '.'.
    EXPECT_EQ(edited.count(), 3);

    // 32767 is QLineEdit's default maximum length, which lifts the limit for the second half.
    edit.setMaxLength(32767);
    edit.setText("1234");
    // This selects "23" of "1234". The turned comma replaces the selection just as a typed '.'
    // would, leaving "1.4".
    edit.setSelection(1, 2);
    QTest::keyClicks(&edit, ",");
    EXPECT_EQ(edit.text(), "1.4") << "the selection is replaced";
}

TEST_F(KeyFilterOnEdit, SignedEditTakesASignForTheNumberAndNoExponent)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressSignedDecimal);
    // The comma becomes the point, and 'e' and 'E' are dropped, leaving "1.53".
    QTest::keyClicks(&edit, "1,5e3E");
    EXPECT_EQ(edit.text(), "1.53");
    QTest::keyClick(&edit, Qt::Key_Home);
    // After Home, the first minus goes in front and the second is swallowed because one is already
    // there.
    QTest::keyClicks(&edit, "--");
    EXPECT_EQ(edit.text(), "-1.53");
}

TEST_F(KeyFilterOnEdit, IntegerEditTakesDigitsOnly)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressInteger);
    // '.', '-' and 'x' are all swallowed, so only the digits "159" remain.
    QTest::keyClicks(&edit, "1.5-x9");
    EXPECT_EQ(edit.text(), "159");
}

TEST_F(KeyFilterOnEdit, SignedEditTakesOneMinusAnywhere)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressSignedDecimal);
    // The second '.' is swallowed, leaving "12.5".
    QTest::keyClicks(&edit, "12.5.");
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, "--");
    EXPECT_EQ(edit.text(), "-12.5");
    QTest::keyClick(&edit, Qt::Key_End);
    // At the end of the text the minus is still refused: the check looks for any minus, not only
    // one at the cursor.
    QTest::keyClicks(&edit, "-");
    EXPECT_EQ(edit.text(), "-12.5");
}

TEST_F(KeyFilterOnEdit, BackspaceIsFilteredAndKept)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressInteger);
    QTest::keyClicks(&edit, "123");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "12");

    // The second half checks that a custom handler gets backspace as the byte 8.
    int seen = 0;
    QLineEdit other;
    MTool::InstallKeyPressHandler(&other, [&seen](char& key) {
        if (key == 8)
            ++seen;
    });
    QTest::keyClick(&other, Qt::Key_Backspace);
    EXPECT_EQ(seen, 1);
}

TEST_F(KeyFilterOnEdit, NonAsciiCharactersAreSwallowed)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressDecimal);
    QTest::keyClicks(&edit, "1");
    // QTest spells only Latin-1 keys: the other characters go as plain key events.
    for (const QString& text : {QString("长"), QString("²"), QString("é")}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(&edit, &press);
    }
    QTest::keyClicks(&edit, "2");
    EXPECT_EQ(edit.text(), "12");
}

TEST_F(KeyFilterOnEdit, EditingAndDialogKeysPassUnfiltered)
{
    MTool::InstallKeyFilter(&edit, &MTool::KeyPressInteger);
    QSignalSpy returnPressed(&edit, &QLineEdit::returnPressed);
    // Traced: "13", then Left puts the cursor before '3', "2" gives "123", Delete removes the '3',
    // and Return emits returnPressed once without changing the text.
    QTest::keyClicks(&edit, "13");
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClicks(&edit, "2");
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(returnPressed.count(), 1);
}

TEST(MToolEnableControl, DisabledIsSilverAndEnabledTheSystemEditColour)
{
    QLineEdit edit;
    MTool::EnableControl(&edit, false);
    EXPECT_FALSE(edit.isEnabled());
    // The disabled base is silver, 0xC0C0C0.
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Base), QColor(0xC0, 0xC0, 0xC0));

    MTool::EnableControl(&edit, true);
    EXPECT_TRUE(edit.isEnabled());
    // The expected colour comes from the application palette for this widget, so the test follows
    // the running system's style. It is checked in both the Active and Inactive groups.
    const QColor system = QApplication::palette(&edit).color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), system);
    EXPECT_EQ(edit.palette().color(QPalette::Inactive, QPalette::Base), system);

    MTool::EnableControl(nullptr, false); // nothing without a control
}

// A disabled edit still shows the value it holds: its text must stand out
// from the silver ground, which Qt's own disabled grey barely does.
TEST(MToolEnableControl, DisabledValueStaysReadable)
{
    QLineEdit edit;
    edit.setText("0.1");
    MTool::EnableControl(&edit, false);
    const QColor text = edit.palette().color(QPalette::Disabled, QPalette::Text);
    const QColor ground = edit.palette().color(QPalette::Disabled, QPalette::Base);
    // QColor lightness runs from 0 to 255, so the text and the ground must differ by at least 60
    // on that scale.
    EXPECT_GE(std::abs(ground.lightness() - text.lightness()), 60);
}

} // namespace
