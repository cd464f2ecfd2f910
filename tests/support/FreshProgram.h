// A fresh program for each test: a temporary working directory with the
// run-time folders Config/, Images/ and Output/, and the singletons (the
// parameter store, the string table, the toolbox and the unit converter) as at
// start. A fixture built on it makes its windows and data modules after
// FreshProgram::SetUp and frees them before FreshProgram::TearDown, which
// starts the singletons afresh again and leaves the working directory, so no
// test leaves state to the next.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FreshProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void ResetSingletons();

    QTemporaryDir WorkingDir;
    QString SavedDir = QDir::currentPath();
};
