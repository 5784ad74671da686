/*
 * Formats a time in the same year/month/day hour:minute:second pattern that progress parses record
 * dates with.
 */
#include "client/shell/core/ports.h"

namespace shell
{

QString generalDateTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

} // namespace shell
