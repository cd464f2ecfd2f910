// A fresh program for each test with the start-up picture in Images/, and the
// forms created in their start-up order.
#pragma once

#include "platform/gui/TApplication.h"
#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"
#include "workspace/Quorvex.h"
#include "workspace/Startup.h"
#include "tests/support/ConfigFile.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FreshProgram.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <string>

class WorkspaceTest : public FreshProgram {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FreshProgram::SetUp());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEX_SOURCE_DIR "/Images/Default.bmp"),
                                QStringLiteral("Images/Default.bmp")));
        // What the program's application object does from its start.
        TApplication::KeepDialogsAboveOpeners();
        TApplication::PressFocusedButtonsOnEnter();
    }

    void TearDown() override
    {
        DestroyForms();
        FreshProgram::TearDown();
    }

    // Creates the forms and shows the main window, which loads the settings.
    TFormMeasure& StartForms()
    {
        CreateForms();
        // The exit question, on by default, is answered Yes unless a test asks.
        FormMeasure->ConfirmBox = [](const QString&) { return true; };
        FormMeasure->show();
        return *FormMeasure;
    }

    // The program started again, in English, on a server database whose name
    // column holds 50 bytes: 16 Chinese characters.
    void RestartOnByteWideServerStore()
    {
        DestroyForms();
        ResetSingletons();
        QDir("Config").removeRecursively();
        QDir().mkdir("Config");
        CreateFirebirdDatabase("Config/Config.fdb");
        StartForms();
        FormMeasure->SetLanguage(LAN_ENGLISH, false);
    }
};
