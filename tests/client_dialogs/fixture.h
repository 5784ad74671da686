#pragma once
// A program folder of its own for every test, a real Zuve.db in it, and a
// fake that answers the message boxes.

#include "support/fakeclock.h"
#include "support/fakeprompts.h"
#include "support/programfolder_fixture.h"
#include "support/pump.h"
#include "support/qtprint.h"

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

class ProgramFolder : public TempProgramFolder
{
  protected:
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

    FakePrompts prompts;
};

} // namespace dialogtest
