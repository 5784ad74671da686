#pragma once
// Desktop stand-ins for the shell's logic, and a program folder of its own.

#include "client/shell/core/ports.h"
#include "common/programfolder.h"
#include "support/fakeclock.h"
#include "support/fakeprompts.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace shelltest
{

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each test gets an empty program folder.
class ProgramFolder : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    void SetUp() override { programfolder::setPath(dir.path()); }
    void TearDown() override { programfolder::clearOverride(); }

    QString file(const QString &name) const { return dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace shelltest
