/*
 * Reads, checks and stores the listening port text kept in svr.cfg's SVR section. startupPort vets
 * the stored value at start, dialogAccepts and dialogPort handle the port dialog, and isTcpPort is
 * the last range check.
 */
#include "server/core/portrules.h"

#include "common/ini.h"
#include "common/numtext.h"

#include <cmath>

namespace portrules
{
StartupPort startupPort(const QString &stored)
{
    bool found = false;
    const double v = std::nearbyint(numtext::leadingNumber(stored, &found));
    // "0" or "abc" gives 5000 to write back; 70000 passes here but fails isTcpPort.
    if (!found || v < 1 || v > 99998)
        return {kDefaultPort, true};
    return {int(v), false};
}

bool dialogAccepts(const QString &text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    bool found = false;
    const double v = numtext::leadingNumber(text, &found);
    return found && v != 0;
}

int dialogPort(const QString &text)
{
    bool found = false;
    return int(numtext::leadingNumber(text, &found));
}

bool isTcpPort(int port)
{
    return port >= 1 && port <= 65535;
}

QString readStored()
{
    return ReadIniText(QStringLiteral("SVR"), QStringLiteral("port"), QStringLiteral("svr.cfg"), 200);
}

void writeStored(const QString &text)
{
    WriteIniText(QStringLiteral("SVR"), QStringLiteral("port"), text, QStringLiteral("svr.cfg"));
}

} // namespace portrules
