/*
 * Holds the web state for one run and carries out the start-up step. startup picks a site, stores
 * and reads show.cfg, resolves the navigation and IP-to-location pages, then calls the visit
 * counter. Each step returns on failure, so the fields it did not reach keep their earlier values.
 */
#include "client/web/core/webservice.h"

#include "client/web/core/settingsfile.h"

namespace web
{

WebService::WebService(const WebPorts &ports, const QString &defaultBase, Fetcher::Timing timing)
    : m_ports(ports), m_timing(timing), m_sites(defaultBase), m_fetcher(timing)
{
}

void WebService::say(const QString &text, desktop::Icon icon)
{
    // Every message goes through the prompts port with the same title.
    m_ports.prompts->message(icon, QStringLiteral("Zuve"), text);
}

QString WebService::defaultIpToCityUrl() const
{
    return m_sites.defaultBase() + QStringLiteral("/soft/veda/ip.asp");
}

void WebService::startup()
{
    if (!online())
        return;
    // Set as soon as the program is online, even when a fetch below then fails.
    m_startupRan = true;
    m_fetcher.cancel();
    // random() times 100 gives 0 to 99, and the min keeps a random() of 1.0 at 99; for example,
    // 0.537 requests "site.htm?53".
    const int n = std::min(99, int(m_ports.clock->random() * 100));
    const FetchResult site = m_fetcher.quickFetch(
        m_sites.defaultBase() + QStringLiteral("/soft/veda/site.htm?") + QString::number(n));
    if (!site.ok)
        return;
    m_sites.takeSiteAnswer(site.text);

    const FetchResult show = m_fetcher.plainFetch(m_sites.dataUrl(QStringLiteral("/soft/veda/show.asp")));
    // nullptr: a failure to store is not reported; it only ends the step.
    if (!show.ok || !storeSettingsFile(QString::fromLatin1(kShowFile), show.text, nullptr))
        return;
    if (!readPopupSlots(m_popups))
        return;
    m_naviUrl = readNaviUrl();
    // An empty navigation address falls back to the page base chosen just above.
    if (m_naviUrl.isEmpty())
        m_naviUrl = m_sites.pageBase();
    m_ipToCityUrl = readIpToCityUrl();
    if (m_ipToCityUrl.isEmpty())
        m_ipToCityUrl = defaultIpToCityUrl();
    m_fetcher.fireAndForget(m_sites.dataUrl(QStringLiteral("/soft/veda/vcount.asp?086g2931")));
}

} // namespace web
