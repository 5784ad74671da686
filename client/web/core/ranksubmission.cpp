/*
 * Builds a rank record from the last test and opens it as an address in the user's browser. submit
 * runs its checks in order (online, an Internet article, a nonzero score, a normal end) and shows
 * a message at the first one that fails. When the user still has the default name, it offers a
 * rename. It then fetches the location page through the main window's transfer and passes the
 * record from rankRecord, with its letters, to open. showRankList shares open for the list page.
 */
#include "client/web/core/ranksubmission.h"

#include "common/numtext.h"

#include <QRandomGenerator>

namespace web
{
namespace
{

QString withoutBar(QString text)
{
    // QString::remove works on the by-value copy, so the caller's text is untouched.
    return text.remove(u'|');
}

} // namespace

QString defaultUserName()
{
    return QStringLiteral("用户一");
}

rank::RankRecord rankRecord(const RankInputs &in, const QString &user, const QString &location,
                            MachineInfo &machine)
{
    rank::RankRecord r;
    r.userName = withoutBar(user);
    r.score = numtext::singleText(in.score);
    // An empty end time takes rank::defaultEndTime() instead of leaving the field empty.
    r.endTime = in.endTime.isEmpty() ? rank::defaultEndTime() : withoutBar(in.endTime);
    r.systemUser = withoutBar(machine.userName());
    r.localIp = withoutBar(machine.localAddress());
    r.computerName = withoutBar(machine.computerName());
    // The bars are removed before the cut to 20 characters, so a bar does not count toward the 20.
    r.location = withoutBar(location).left(20);
    r.fileId = withoutBar(in.fileid);
    r.rightCount = withoutBar(in.right.trimmed());
    r.wrongCount = withoutBar(in.wrong.trimmed());
    r.accuracy = withoutBar(in.rate.trimmed());
    r.speed = QString::number(in.speed);
    r.elapsed = withoutBar(in.elapsed);
    r.deleteCount = QString::number(in.deleteCount);
    return r;
}

void RankSubmission::open(const QString &url)
{
    // Stored before the launch, so lastUrl holds the address even when no browser opens it.
    m_lastUrl = url;
    if (!m_web.ports().launcher->openUrl(url))
        m_web.say(QStringLiteral("没有找到可以打开网页的浏览器。网址是：\r\n") + url);
}

void RankSubmission::submit(const RankInputs &in, RankPort &port)
{
    if (!m_web.online()) {
        m_web.say(offlineText());
        return;
    }
    if (in.articleSource != 1) {
        m_web.say(QStringLiteral("只有选取互联网文章并测试完成后才可提交成绩并查看全国排名！\r\n"
                                 "点击菜单‘记录->查看排名榜’可查看全国排名榜。"));
        return;
    }
    if (in.score == 0.0f) {
        m_web.say(QStringLiteral(
            "目前无成绩可提交，无法查看排名！\r\n点击菜单‘记录->查看排名榜'可查看全国排名榜。"));
        return;
    }
    if (!in.normalEnd) {
        m_web.say(QStringLiteral("非正常考试结束，不可查看排名！"));
        return;
    }
    // askNewName is modal, and currentUser is read again below, so the record carries any name
    // given there.
    if (port.currentUser() == defaultUserName())
        port.askNewName();

    // A page that cannot be fetched leaves the location empty; the record
    // is valid without it.
    QString page = m_web.ipToCityUrl();
    if (page.isEmpty())
        page = m_web.defaultIpToCityUrl();
    // A failed fetch is not reported; the location simply stays empty.
    const FetchResult where = m_web.fetcher().quickFetch(page);
    const QString location = where.ok ? rank::locationFromIpPage(where.text) : QString();

    const rank::RankRecord record = rankRecord(in, port.currentUser(), location, *m_web.ports().machine);
    // random() is scaled by 2^32 to seed the generator for the record's letters; for example, a
    // random() of 0.5 gives the seed 2147483648.
    QRandomGenerator letters(quint32(m_web.ports().clock->random() * 4294967296.0));
    open(m_web.sites().dataUrl(QStringLiteral("/rank.asp?rankstr=")) + rank::encode(record, letters));
}

void RankSubmission::showRankList()
{
    if (!m_web.online()) {
        m_web.say(offlineText());
        return;
    }
    open(m_web.sites().pageUrl(QStringLiteral("/rank.asp")));
}

} // namespace web
