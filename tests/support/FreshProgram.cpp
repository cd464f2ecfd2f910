/*
 * Gives each test a temporary working directory with Config, Images and Output folders, and resets
 * the parameter, language and tool singletons both before and after the test.
 */
#include "tests/support/FreshProgram.h"

#include "settings/MLan.h"
#include "settings/MParam.h"
#include "shapes/MRuleTool.h"
#include "shapes/MTool.h"

void FreshProgram::SetUp()
{
    ASSERT_TRUE(WorkingDir.isValid());
    QDir::setCurrent(WorkingDir.path());
    for (const char* folder : {"Config", "Images", "Output"})
        QDir().mkpath(QString::fromLatin1(folder));
    ResetSingletons();
}

void FreshProgram::TearDown()
{
    ResetSingletons();
    QDir::setCurrent(SavedDir);
}

void FreshProgram::ResetSingletons()
{
    MParam::ResetForTesting();
    MLan::ResetForTesting();
    MTool::ResetInstanceForTesting();
    MRuleTool::ResetInstanceForTesting();
}
