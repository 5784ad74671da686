/*
 * Formats and reads the time cells of the Internet list, builds the chooser's pick, and fills the
 * list from netlist.cfg. fill first checks that the service is online. It then fetches the file
 * with its own 8-second fetcher, stores it, and reads sections FILE1 to FILE100 until a title is
 * empty.
 */
#include "client/web/core/netlist.h"

#include "client/web/core/settingsfile.h"
#include "common/ini.h"

namespace web
{

QString timeCell(qint16 minutes)
{
    // For example, 5 becomes " 5" and -3 stays "-3".
    return minutes >= 0 ? QStringLiteral(" %1").arg(minutes) : QString::number(minutes);
}

qint16 minutesFromCell(const QString &cell)
{
    const qint32 n = ini::leadingInt(cell);
    // A negative limit would give a clock that never ends.
    return n <= 0 || n > 32767 ? qint16(50) : qint16(n);
}

InternetChoice choiceFromRow(const QString &title, const QString &timeCellText, const QString &fileid,
                             const QString &addr)
{
    return {title + QStringLiteral(".txt"), minutesFromCell(timeCellText), fileid, addr};
}

NetList::NetList(WebService &web) : m_web(web), m_fetcher(web.timing()) {}

NetList::Outcome NetList::fill(QList<NetArticle> *rows)
{
    // Cleared first, so an offline or failed fill leaves only the rows read in this call.
    rows->clear();
    if (!m_web.online()) {
        m_web.say(offlineText());
        return Outcome::Offline;
    }
    m_fetcher.cancel();
    m_fetcher.setRequestTimeout(kNetListTimeoutSeconds);
    m_fetcher.cancel();

    const QString file = QString::fromLatin1(kNetListFile);
    auto fail = [&](const QString &description) {
        m_fetcher.cancel();
        m_web.say(description + QStringLiteral("\r\n请重试一次。"));
        return Outcome::Failed;
    };
    const FetchResult list =
        m_fetcher.plainFetch(m_web.sites().dataUrl(QStringLiteral("/soft/veda/netlist.asp")));
    if (!list.ok)
        return fail(list.error);
    QString error;
    if (!storeSettingsFile(file, list.text, &error))
        return fail(error);

    for (int n = 1; n <= 100; ++n) {
        const QString section = QStringLiteral("FILE%1").arg(n);
        const auto timelen = readShort(section, QStringLiteral("timelen"), file);
        const auto testonly = readShort(section, QStringLiteral("testonly"), file);
        // If either number cannot be read as a short, the whole fill fails, keeping the rows
        // already appended.
        if (!timelen || !testonly)
            return fail(overflowText());
        NetArticle a;
        a.timelen = *timelen;
        a.fileid = ReadIniText(section, QStringLiteral("fileid"), file);
        a.date = ReadIniText(section, QStringLiteral("date"), file);
        a.title = ReadIniText(section, QStringLiteral("title"), file);
        a.addr = ReadIniText(section, QStringLiteral("addr"), file);
        if (a.title.isEmpty())
            break;
        // Entries with testonly 1 are read but left out of the rows.
        if (*testonly != 1)
            rows->append(a);
    }
    return Outcome::Loaded;
}

} // namespace web
