#include "server/core/portrules.h"

#include "common/ini.h"

#include <cmath>

namespace portrules {
namespace {

// The leading decimal number of a text (blanks, sign and one point allowed).
double leadingNumber(const QString &text, bool *found)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    if (n < t.size() && (t[n] == u'-' || t[n] == u'+'))
        ++n;
    bool point = false;
    while (n < t.size() && ((t[n] >= u'0' && t[n] <= u'9') || (t[n] == u'.' && !point))) {
        point = point || t[n] == u'.';
        ++n;
    }
    bool ok = false;
    const double v = t.left(n).toDouble(&ok);
    *found = ok && std::isfinite(v);
    return *found ? v : 0.0;
}

} // namespace

StartupPort startupPort(const QString &stored)
{
    bool found = false;
    const double v = std::nearbyint(leadingNumber(stored, &found));
    if (!found || v < 1 || v > 99998)
        return {kDefaultPort, true};
    return {int(v), false};
}

bool dialogAccepts(const QString &text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    bool found = false;
    const double v = leadingNumber(text, &found);
    return found && v != 0;
}

int dialogPort(const QString &text)
{
    bool found = false;
    return int(leadingNumber(text, &found));
}

bool isTcpPort(int port) { return port >= 1 && port <= 65535; }

QString readStored() { return ReadIniText(QStringLiteral("SVR"), QStringLiteral("port"), QStringLiteral("svr.cfg"), 200); }

void writeStored(const QString &text)
{
    WriteIniText(QStringLiteral("SVR"), QStringLiteral("port"), text, QStringLiteral("svr.cfg"));
}

} // namespace portrules
