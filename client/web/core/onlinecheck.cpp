/*
 * Decides whether the web service counts as reachable, without waiting on the network. A data
 * address whose host is localhost, or a literal loopback, link-local or private address, is online
 * at once. Otherwise Qt's reachability is used when a back end loaded and knows the state. Failing
 * that, any running non-loopback interface with an address counts as online.
 */
#include "client/web/core/onlinecheck.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QUrl>

namespace web
{
namespace
{

bool privateAddress(const QHostAddress &a)
{
    if (a.isLoopback() || a.isLinkLocal())
        return true;
    // Built once: the IPv4 private ranges and the IPv6 unique-local range fc00::/7.
    static const QList<QPair<QHostAddress, int>> nets = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
    };
    for (const auto &net : nets)
        if (a.isInSubnet(net))
            return true;
    return false;
}

bool interfaceUp()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool isLocalNetworkUrl(const QString &url)
{
    const QString host = QUrl(url).host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && privateAddress(address);
}

bool NetworkOnlineCheck::online()
{
    if (isLocalNetworkUrl(m_dataBase()))
        return true;
    // Loaded once; a desktop without a back end answers from the interfaces.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (loaded && QNetworkInformation::instance()) {
        const auto r = QNetworkInformation::instance()->reachability();
        // Unknown falls through to the interface check.
        if (r != QNetworkInformation::Reachability::Unknown)
            return r == QNetworkInformation::Reachability::Online;
    }
    return interfaceUp();
}

} // namespace web
