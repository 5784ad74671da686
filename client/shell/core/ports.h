#pragma once
// The shell's logic reaches the desktop through the common prompts and clock.

#include "common/clock.h"
#include "common/prompts.h"

#include <QDateTime>
#include <QString>

namespace shell
{

// Title of plain message boxes: the program's title.
inline QString appTitle()
{
    return QStringLiteral("Zuve");
}

// The system's general date-and-time text (short date, a space, long time).
QString generalDateTime(const QDateTime &t);

} // namespace shell
