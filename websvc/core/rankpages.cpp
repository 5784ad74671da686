/*
 * Builds the ranking pages as UTF-8 bytes. Every page goes through page, which wraps a title and a
 * finished body in one fixed document with the inline kStyle sheet and a header link back to
 * /rank.asp. table and rowHtml turn RankRow lists into rows. Each text taken from a record or an
 * article is escaped with toHtmlEscaped before it enters the markup. rankingPage, boardPage and
 * messagePage are the entry points; each builds its body and hands it to page.
 */
#include "websvc/core/rankpages.h"

#include <QUrl>

namespace websvc
{

namespace
{

const char kStyle[] = R"(
body{margin:0;font-family:"Noto Sans CJK SC","Microsoft YaHei",sans-serif;background:#f3f7f1;color:#223}
header{background:#3d7a3a;color:#fff;padding:.8em 1em}
header a{color:#fff;text-decoration:none;font-weight:bold;font-size:1.15em}
main{max-width:60em;margin:0 auto;padding:1em}
h1{font-size:1.3em;margin:.3em 0 .6em}
h2{font-size:1.1em;margin:1.4em 0 .4em}
h2 a,main a{color:#2b5c28}
p.note{background:#fff;border-left:4px solid #3d7a3a;padding:.6em .8em;margin:0 0 1em}
p.refused{border-left-color:#b33}
p.place{font-size:1.2em}
div.scroll{overflow-x:auto}
table{border-collapse:collapse;width:100%;background:#fff;font-size:.95em}
th,td{padding:.45em .6em;border-bottom:1px solid #dde5da;text-align:left;white-space:nowrap}
th{background:#e4eee1;font-weight:normal;color:#445}
td.num,th.num{text-align:right}
tr.mine td{background:#fff4c2;font-weight:bold}
tr.gap td{text-align:center;color:#889}
p.empty{color:#667}
footer{color:#778;font-size:.85em;text-align:center;padding:1.5em}
th small{font-size:.8em}
@media (max-width:40em){main{padding:.5em}th,td{padding:.35em .3em}table{font-size:.85em}.date,th small{display:none}}
)";

// The title is escaped here. The body is inserted as it is, so callers must escape their own text
// first.
QString page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>") +
           title.toHtmlEscaped() + QStringLiteral("</title><style>") + QString::fromLatin1(kStyle) +
           QStringLiteral(
               "</style></head><body><header><a href=\"/rank.asp\">青禾打字通 · 全国排名榜</a></header>"
               "<main>") +
           body + QStringLiteral("</main><footer>青禾打字通</footer></body></html>\n");
}

// Escapes the text. number adds the class that right-aligns the cell.
QString cell(const QString &text, bool number = false)
{
    return (number ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) + text.toHtmlEscaped() +
           QStringLiteral("</td>");
}

// The cell order must match the header in table: place, name, location, score, speed, accuracy,
// time used and date. An empty location shows a dash. The date is the first ten characters of
// received.
QString rowHtml(const RankRow &r, bool mine)
{
    return (mine ? QStringLiteral("<tr class=\"mine\">") : QStringLiteral("<tr>")) +
           cell(QString::number(r.place), true) + cell(r.name) +
           cell(r.location.isEmpty() ? QStringLiteral("—") : r.location) +
           cell(scoreText(r.scoreTenths), true) + cell(QString::number(r.speed), true) +
           cell(QString::number(r.accuracy) + u'%', true) + cell(r.elapsedText, true) +
           QStringLiteral("<td class=\"date\">") + r.received.left(10).toHtmlEscaped() +
           QStringLiteral("</td></tr>");
}

// When rows is empty, only the empty-list sentence is returned and mine is not drawn. Otherwise, a
// mine that is not among the rows follows a gap row whose colspan of 8 covers every column.
QString table(const std::vector<RankRow> &rows, const std::optional<RankRow> &mine)
{
    if (rows.empty())
        return QStringLiteral("<p class=\"empty\">还没有成绩。</p>");
    QString t = QStringLiteral(
        "<div class=\"scroll\"><table><thead><tr><th class=\"num\">名次</th><th>姓名</th>"
        "<th>地区</th><th class=\"num\">成绩</th><th class=\"num\">速度<small>（字/分）</small></th>"
        "<th class=\"num\">正确率</th><th class=\"num\">用时</th><th class=\"date\">日期</th></tr></thead>"
        "<tbody>");
    bool shown = false;
    for (const RankRow &r : rows) {
        // Rows are matched by id rather than by place, because equal scores share a place.
        const bool isMine = mine && mine->id == r.id;
        shown = shown || isMine;
        t += rowHtml(r, isMine);
    }
    if (mine && !shown)
        t += QStringLiteral("<tr class=\"gap\"><td colspan=\"8\">…</td></tr>") + rowHtml(*mine, true);
    return t + QStringLiteral("</tbody></table></div>");
}

// The fileId is percent-encoded, so any character in it stays inside the query value.
QString articleLink(const Article &a)
{
    return QStringLiteral("/rank.asp?fileid=") + QString::fromLatin1(QUrl::toPercentEncoding(a.fileId));
}

} // namespace

// Example: 855 gives "85.5", and 360 gives "36".
QString scoreText(int scoreTenths)
{
    return scoreTenths % 10 == 0 ? QString::number(scoreTenths / 10)
                                 : QStringLiteral("%1.%2").arg(scoreTenths / 10).arg(scoreTenths % 10);
}

// With mine, the note gives its place and the total. Without it, the note gives the total and the
// ordering rule.
QByteArray rankingPage(const Article &article, const std::vector<RankRow> &best, qint64 total,
                       const std::optional<RankRow> &mine)
{
    const QString title = QStringLiteral("《") + article.title + QStringLiteral("》全国排名");
    QString body = QStringLiteral("<h1>") + title.toHtmlEscaped() + QStringLiteral("</h1>");
    if (mine)
        body += QStringLiteral("<p class=\"note place\">成绩已记录。你在全国排第 ") +
                QString::number(mine->place) + QStringLiteral(" 名（共 ") + QString::number(total) +
                QStringLiteral(" 个成绩）。</p>");
    else
        body += QStringLiteral("<p class=\"note\">共 ") + QString::number(total) +
                QStringLiteral(" 个成绩，按成绩排列，成绩相同时用时少者在前。</p>");
    body += table(best, mine);
    return page(title, body).toUtf8();
}

// Each article gets a heading linking to its own ranking, its rows as given and, when total
// exceeds those rows, a link to the full list. An empty list of entries gives a single sentence
// instead.
QByteArray boardPage(const std::vector<BoardEntry> &entries)
{
    QString body = QStringLiteral("<h1>全国排名榜</h1><p class=\"note\">每篇互联网文章的前 ") +
                   QString::number(kBoardRows) +
                   QStringLiteral(" 名。在打字通里测试互联网文章后，点“提交成绩并查看排名”即可上榜。</p>");
    if (entries.empty())
        body += QStringLiteral("<p class=\"empty\">还没有可以排名的文章。</p>");
    for (const BoardEntry &e : entries) {
        body += QStringLiteral("<h2><a href=\"") + articleLink(e.article) + QStringLiteral("\">") +
                e.article.title.toHtmlEscaped() + QStringLiteral("</a></h2>");
        body += table(e.best, std::nullopt);
        if (e.total > qint64(e.best.size()))
            body += QStringLiteral("<p><a href=\"") + articleLink(e.article) + QStringLiteral("\">全部 ") +
                    QString::number(e.total) + QStringLiteral(" 个成绩……</a></p>");
    }
    return page(QStringLiteral("全国排名榜"), body).toUtf8();
}

// Both the heading and the message are escaped, so any text may be passed in.
QByteArray messagePage(const QString &heading, const QString &message)
{
    return page(heading, QStringLiteral("<h1>") + heading.toHtmlEscaped() +
                             QStringLiteral("</h1><p class=\"note refused\">") + message.toHtmlEscaped() +
                             QStringLiteral("</p><p><a href=\"/rank.asp\">查看全国排名榜</a></p>"))
        .toUtf8();
}

} // namespace websvc
