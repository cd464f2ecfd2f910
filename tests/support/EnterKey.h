// What Enter does in a dialog, as the operator meets it: on a button that
// has the focus it presses that button, and no other.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Shows the dialog without a modal loop, and for every button that can be
// pressed there gives it the focus and presses Enter. The buttons' own work
// is disconnected first, so nothing but the press is seen.
inline void ExpectEnterPressesTheFocusedButton(QDialog& dialog)
{
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << dialog.objectName().toStdString();
    std::vector<QPushButton*> buttons;
    std::vector<std::unique_ptr<QSignalSpy>> presses;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&dialog) || !button->isEnabled() || button->focusPolicy() == Qt::NoFocus)
            continue;
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        buttons.push_back(button);
        presses.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        for (std::size_t j = 0; j < buttons.size(); ++j)
            EXPECT_EQ(presses[j]->count(), i == j ? 1 : 0)
                << dialog.objectName().toStdString() << ": Enter on " << buttons[i]->objectName().toStdString()
                << ", presses of " << buttons[j]->objectName().toStdString();
        for (auto& spy : presses)
            spy->clear();
    }
    dialog.hide();
}
