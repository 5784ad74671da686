#pragma once
// A program folder of its own for every test: the programs read and write
// their files there instead of beside the test binary.

#include "common/programfolder.h"

#include <QFile>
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

// The program folder as installed: not writable, so written files go to the
// user's data folder, here in a temporary XDG data home.
struct ReadOnlyProgramFolder {
    QTemporaryDir xdg;
    QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    ReadOnlyProgramFolder()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
        programfolder::setWritableOverride(false);
    }
    ~ReadOnlyProgramFolder()
    {
        programfolder::setWritableOverride(std::nullopt);
        qputenv("XDG_DATA_HOME", savedXdg);
    }
    QString userFile(const QString &name) const { return xdg.path() + QStringLiteral("/qinghe/") + name; }
};
