// The keys every dialog of the program answers alike.
#include "WorkspaceFixture.h"

#include "tests/support/EnterKey.h"

#include <QApplication>

namespace {

using DialogKeysTest = WorkspaceTest;

// Runs the shared Enter-key check on each top-level dialog; a dialog with a parent widget is
// skipped.
TEST_F(DialogKeysTest, EnterPressesTheFocusedButtonInEveryDialog)
{
    // The forms have to be created first, or there would be no dialogs to find among the top-level
    // widgets.
    StartForms();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && !dialog->parentWidget()) {
            // Names the dialog's class in any failure message, since one test covers all of them.
            SCOPED_TRACE(dialog->metaObject()->className());
            ExpectEnterPressesTheFocusedButton(*dialog);
        }
}

} // namespace
