#pragma once
// What the shell's logic needs from the desktop: message boxes and the clock.
// The windows implement these; tests replace them with fakes.

#include <QDateTime>
#include <QString>

namespace shell
{

enum class MsgIcon { None, Information, Warning, Error, Question };

// Title of plain message boxes: the program's title.
inline QString appTitle()
{
    return QStringLiteral("Zuve");
}

class MessagePort
{
  public:
    virtual ~MessagePort() = default;
    virtual void showMessage(const QString &text, MsgIcon icon, const QString &title) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(const QString &text, MsgIcon icon, const QString &title) = 0;
};

class ClockPort
{
  public:
    virtual ~ClockPort() = default;
    virtual QDateTime now() = 0;
};

class SystemClock : public ClockPort
{
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

// The system's general date-and-time text (short date, a space, long time).
QString generalDateTime(const QDateTime &t);

} // namespace shell
