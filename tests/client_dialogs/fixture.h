#pragma once
// A program folder of its own for every test, a real Zuve.db in it, and a
// fake that answers the message boxes.

#include "support/pump.h"
#include "support/fakeprompts.h"
#include "support/qtprint.h"

#include "client/shell/windows/ClientPrompts.h"
#include "common/ini.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dialogtest
{

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using ::FakePrompts;

class ProgramFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        programfolder::setPath(home.path());
    }
    void TearDown() override { programfolder::clearOverride(); }

    QString file(const QString &name) const { return home.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString option(const char *section, const char *key)
    {
        return ReadIniText(QString::fromLatin1(section), QString::fromLatin1(key),
                           QStringLiteral("options.cfg"));
    }

    QTemporaryDir home;
    FakePrompts prompts;
};

} // namespace dialogtest
