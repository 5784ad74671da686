#pragma once
// Desktop stand-ins for the shell's logic, and a program folder of its own.

#include "client/shell/core/ports.h"
#include "common/programfolder.h"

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

struct Message {
    QString text;
    shell::MsgIcon icon;
    QString title;
};

class FakeMessages : public shell::MessagePort
{
  public:
    QList<Message> shown;
    QStringList asked;
    bool answer = true;

    void showMessage(const QString &text, shell::MsgIcon icon, const QString &title) override
    {
        shown.append({text, icon, title});
    }
    bool askYesNo(const QString &text, shell::MsgIcon, const QString &) override
    {
        asked.append(text);
        return answer;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : shown)
            t.append(m.text);
        return t;
    }
};

class FakeClock : public shell::ClockPort
{
  public:
    QDateTime at = QDateTime(QDate(2026, 3, 14), QTime(9, 5, 3));
    QDateTime now() override { return at; }
};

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
