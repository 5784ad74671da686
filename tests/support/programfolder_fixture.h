#pragma once
// A program folder of its own for every test: the programs read and write
// their files there instead of beside the test binary.

#include "common/programfolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempProgramFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        programfolder::setPath(home.path());
    }
    void TearDown() override
    {
        programfolder::setWritableOverride(std::nullopt);
        programfolder::clearOverride();
    }

    QString file(const QString &name) const { return home.filePath(name); }

    QTemporaryDir home;
};
