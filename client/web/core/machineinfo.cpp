/*
 * Reads the host name, the account name and a local IPv4 address from the running system, for the
 * rank record.
 */
#include "client/web/core/machineinfo.h"

#include <QNetworkInterface>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace web
{

QString SystemMachineInfo::computerName()
{
    return QSysInfo::machineHostName();
}

QString SystemMachineInfo::userName()
{
    // Uses the name in the effective user's account entry, or the USER variable when there is no
    // entry or no name.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString SystemMachineInfo::localAddress()
{
    // Interfaces are taken in the order Qt lists them, and the first match wins.
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace web
