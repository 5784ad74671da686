/*
 * Answers each HTTP request synchronously. handleRequest settles the client address, refuses
 * over-long targets and methods other than GET and HEAD, and hands the rest to dispatch. dispatch
 * routes the decoded path either to the ranking (rank, submit) or to files under /soft/veda/ read
 * from the ContentFolder. Every Reply goes out through send, which also logs one line per request.
 * Settings are read from the folder again on each use, and a submission passes the rate limiter,
 * decoding, checkRecord and RankStore::store in that order, so a refused record never reaches the
 * database.
 */
#include "websvc/core/webservice.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "common/rankrecord.h"
#include "websvc/core/rankcheck.h"
#include "websvc/core/rankpages.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

#include <cstdio>

namespace websvc
{

namespace
{

const QByteArray kGbkText = "text/plain; charset=gbk";
const QByteArray kGbkHtml = "text/html; charset=gbk";
const QByteArray kUtf8Html = "text/html; charset=utf-8";

// Takes the text after the last dot, lowercased: "news/a.HTM" gives "htm" and kGbkHtml. A name
// without a dot yields the whole name and falls through to octet-stream; .asp files are served as
// GBK HTML.
QByteArray contentTypeOf(const QString &name)
{
    const QString ext = name.section(u'.', -1).toLower();
    if (ext == u"htm" || ext == u"html" || ext == u"asp")
        return kGbkHtml;
    if (ext == u"txt" || ext == u"cfg")
        return kGbkText;
    if (ext == u"css")
        return "text/css; charset=gbk";
    if (ext == u"png")
        return "image/png";
    if (ext == u"jpg" || ext == u"jpeg")
        return "image/jpeg";
    if (ext == u"gif")
        return "image/gif";
    if (ext == u"svg")
        return "image/svg+xml";
    return "application/octet-stream";
}

// A path below one of the served folders: no way out, no hidden files.
bool isSafeRelative(const QString &relative)
{
    // Each segment is checked: an empty one (leading or trailing slash, "a//b") or one starting
    // with a dot ("..", ".x") refuses the path, so "news/../x" fails on "..".
    if (relative.isEmpty() || relative.contains(u'\\'))
        return false;
    for (const QString &part : relative.split(u'/'))
        if (part.isEmpty() || part.startsWith(u'.'))
            return false;
    return true;
}

// Refusal None has no text; submit only calls this when decoding failed.
QString reasonOf(rank::Refusal r)
{
    switch (r) {
    case rank::Refusal::Empty:
        return QStringLiteral("没有收到成绩记录。");
    case rank::Refusal::BadLetter:
    case rank::Refusal::BadCode:
        return QStringLiteral("成绩记录无法识别，可能在传送中被改动了。");
    case rank::Refusal::FieldCount:
        return QStringLiteral("成绩记录的格式不对（姓名等各项中不能有“|”）。");
    case rank::Refusal::None:
        break;
    }
    return {};
}

} // namespace

WebService::WebService(ContentFolder &folder, RankStore &store, QObject *parent)
    : QAbstractHttpServer(parent), m_folder(folder), m_store(store)
{
}

void WebService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Uses the socket's own remote address, without the X-Forwarded-For handling of handleRequest.
    send(request, socket, request.remoteAddress(),
         {404,
          kUtf8Html,
          messagePage(QStringLiteral("找不到网页"), QStringLiteral("这个地址没有内容。")),
          {}});
}

bool WebService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHostAddress client = request.remoteAddress();
    // Behind a reverse proxy on this machine the pupil's address is the last
    // one the proxy added; from anywhere else the header is not believed.
    if (client.isLoopback()) {
        const QByteArray forwarded = request.value("X-Forwarded-For");
        if (!forwarded.isEmpty()) {
            QHostAddress a;
            if (a.setAddress(QString::fromLatin1(forwarded.split(',').last().trimmed())))
                client = a;
        }
    }
    Reply reply;
    // Checked on the encoded target and before the method, so an over-long target of any method
    // gets 414.
    if (request.url().toEncoded().size() > kMaxRequestTarget)
        reply = {414,
                 kUtf8Html,
                 messagePage(QStringLiteral("地址太长"), QStringLiteral("请求的地址超过了 8 KiB。")),
                 {}};
    else if (request.method() != QHttpServerRequest::Method::Get &&
             request.method() != QHttpServerRequest::Method::Head)
        reply = {405,
                 kUtf8Html,
                 messagePage(QStringLiteral("不支持的请求"), QStringLiteral("只接受 GET 请求。")),
                 {}};
    else
        reply = dispatch(request, client);
    send(request, socket, client, reply);
    // True in every case: each request gets a reply from send.
    return true;
}

QString WebService::baseAddress(const QHttpServerRequest &request)
{
    // A configured base wins. Otherwise the Host header is used only when it is a name or
    // bracketed IPv6 address with an optional port, so nothing else from that header reaches
    // show.cfg or typeupt.cfg; a fixed local address is the last resort.
    const SiteSettings s = m_folder.settings();
    if (!s.base.isEmpty())
        return s.base;
    static const QRegularExpression hostPattern(
        QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    const QString host = QString::fromLatin1(request.value("Host"));
    if (hostPattern.match(host).hasMatch())
        return QStringLiteral("http://") + host;
    return QStringLiteral("http://127.0.0.1:8080");
}

WebService::Reply WebService::dispatch(const QHttpServerRequest &request, const QHostAddress &client)
{
    const QString path = request.url().path(QUrl::FullyDecoded);
    const QString soft = QStringLiteral("/soft/veda/");
    // The ranking answers at three paths; everything else must lie under /soft/veda/.
    if (path == u"/rank.asp" || path == u"/" || path == u"/rank.htm")
        return rank(request, client);
    if (!path.startsWith(soft))
        return {404,
                kUtf8Html,
                messagePage(QStringLiteral("找不到网页"), QStringLiteral("这个地址没有内容。")),
                {}};
    // The decoded path after the prefix: "/soft/veda/news/a.htm" gives "news/a.htm".
    const QString name = path.mid(soft.size());
    const QString base = baseAddress(request);
    if (name == u"site.htm") {
        // "page|data"; an empty answer sends the client to its default address.
        const SiteSettings s = m_folder.settings();
        const QString page = s.page.isEmpty() ? base : s.page;
        const QString data = s.data.isEmpty() ? base : s.data;
        // Each empty setting falls back to base, so the line is never empty here.
        return {200, kGbkText, gbk::encode(QString(page + u'|' + data)), {}};
    }
    if (name == u"show.asp") {
        auto bytes = m_folder.read(QStringLiteral("show.cfg"));
        if (!bytes)
            return {404, kGbkText, {}, {}};
        // base is converted as Latin-1, which leaves it unchanged when it came through
        // hostPattern.
        return {200, kGbkText, bytes->replace("{base}", base.toLatin1()), {}};
    }
    if (name == u"netlist.asp")
        return {200, kGbkText, m_folder.netlist(), {}};
    if (name == u"typeupt.asp")
        return typeupt(base);
    if (name == u"vcount.asp") {
        // Every GET or HEAD of this path adds one to the stored count.
        const qint64 n = m_store.countVisit();
        return {
            200,
            kGbkHtml,
            gbk::encode(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                       "charset=gbk\"></head><body>%1</body></html>")
                            .arg(n)),
            {}};
    }
    if (name == u"about/about.asp")
        return staticFile(QStringLiteral("about/about.htm"));
    if (name == u"ip.asp")
        return {200,
                kGbkHtml,
                gbk::encode(rank::ipLocationPage(client.toString(), m_folder.locationOf(client))),
                {}};
    if (name.startsWith(u"articles/") && name.endsWith(u".txt")) {
        // Drops "articles/" (9 characters) and ".txt" (4): "articles/12.txt" gives "12". The file
        // served is the one the article names, not the requested name.
        const QString fileId = name.mid(9, name.size() - 9 - 4);
        const Article *a = m_folder.article(fileId);
        if (!a)
            return {404, kGbkText, {}, {}};
        return staticFile(QStringLiteral("articles/") + a->file);
    }
    // Only these four folders are served. typeupt.cfg is refused under any of them, so it is only
    // ever served by typeupt with its hash line.
    for (const QString &folder : {QStringLiteral("news/"), QStringLiteral("ad/"), QStringLiteral("about/"),
                                  QStringLiteral("update/")})
        if (name.startsWith(folder) && name.section(u'/', -1) != u"typeupt.cfg")
            return staticFile(name);
    return {
        404, kUtf8Html, messagePage(QStringLiteral("找不到网页"), QStringLiteral("这个地址没有内容。")), {}};
}

WebService::Reply WebService::staticFile(const QString &relative)
{
    // A path isSafeRelative rejects gets the same 404 as a missing file.
    const auto bytes = isSafeRelative(relative) ? m_folder.read(relative) : std::nullopt;
    if (!bytes)
        return {404,
                kUtf8Html,
                messagePage(QStringLiteral("找不到网页"), QStringLiteral("这个地址没有内容。")),
                {}};
    return {200, contentTypeOf(relative), *bytes, {}};
}

WebService::Reply WebService::typeupt(const QString &base)
{
    const QString relative = QStringLiteral("update/typeupt.cfg");
    const auto bytes = m_folder.read(relative);
    if (!bytes)
        return {404, kGbkText, {}, {}};
    // {base} is replaced in the raw bytes before GBK decoding.
    QString text = gbk::decode(QByteArray(*bytes).replace("{base}", base.toLatin1()));
    // The updater checks the package it downloaded against this line.
    const QString package = ini::readText(m_folder.path(relative), u"ADDRESS", u"file", 59);
    const auto hash =
        isSafeRelative(package) ? m_folder.sha256(QStringLiteral("update/") + package) : std::nullopt;
    // With no hash, the text goes out as it is, including any sha256 line the file holds.
    if (hash) {
        static const QRegularExpression section(QStringLiteral("^\\s*\\[\\s*ADDRESS\\s*\\][^\\n]*\\n"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::MultilineOption);
        static const QRegularExpression oldLine(QStringLiteral("^\\s*sha256\\s*=.*\\n?"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::MultilineOption);
        // Any sha256 line anywhere is removed first, so only the computed one remains. It goes
        // right after the [ADDRESS] header line, or a new section is appended:
        // "[ADDRESS]\r\nfile=p.zip" becomes "[ADDRESS]\r\nsha256=…\r\nfile=p.zip".
        text.remove(oldLine);
        const QString line = QStringLiteral("sha256=") + QString::fromLatin1(*hash) + QStringLiteral("\r\n");
        const auto m = section.match(text);
        if (m.hasMatch())
            text.insert(m.capturedEnd(), line);
        else
            text += QStringLiteral("\r\n[ADDRESS]\r\n") + line;
    }
    return {200, kGbkText, gbk::encode(text), {}};
}

WebService::Reply WebService::rank(const QHttpServerRequest &request, const QHostAddress &client)
{
    const QUrlQuery query(request.url());
    // rankstr takes precedence over fileid. The socket address goes along as peer so the stored
    // result can show a proxy.
    if (query.hasQueryItem(QStringLiteral("rankstr")))
        return submit(query.queryItemValue(QStringLiteral("rankstr"), QUrl::FullyDecoded), client,
                      request.remoteAddress());
    if (query.hasQueryItem(QStringLiteral("fileid"))) {
        const Article *a =
            m_folder.article(query.queryItemValue(QStringLiteral("fileid"), QUrl::FullyDecoded));
        if (!a)
            return {404,
                    kUtf8Html,
                    messagePage(QStringLiteral("找不到文章"), QStringLiteral("没有这个编号的互联网文章。")),
                    {}};
        return {200,
                kUtf8Html,
                rankingPage(*a, m_store.top(a->fileId, kRankingRows), m_store.count(a->fileId), {}),
                {}};
    }
    std::vector<BoardEntry> entries;
    // Articles with testOnly 1 are left off the board but still have their own page through
    // fileid.
    for (const Article &a : m_folder.articles())
        if (a.testOnly != 1)
            entries.push_back({a, m_store.top(a.fileId, kBoardRows), m_store.count(a.fileId)});
    return {200, kUtf8Html, boardPage(entries), {}};
}

WebService::Reply WebService::submit(const QString &rankstr, const QHostAddress &client,
                                     const QHostAddress &peer)
{
    const QString refusedHeading = QStringLiteral("成绩未能提交");
    const auto refused = [&](const QString &why) {
        return Reply{400, kUtf8Html, messagePage(refusedHeading, why), {}};
    };
    const SiteSettings settings = m_folder.settings();
    // Keyed by the client address after X-Forwarded-For, so pupils behind the local proxy each get
    // their own bucket. Checked before decoding, so malformed records use up tokens too.
    if (!m_limiter.allow(client.toString(), settings.ratePerMinute, settings.rateBurst))
        return {429,
                kUtf8Html,
                messagePage(QStringLiteral("提交太频繁"),
                            QStringLiteral("这台电脑提交成绩太频繁了，请过一会儿再试。")),
                {}};
    const rank::DecodedRecord decoded = rank::decode(rankstr);
    if (!decoded.ok())
        return refused(reasonOf(decoded.refusal));
    const rank::RankRecord &record = decoded.record;
    const Article *article = m_folder.article(record.fileId);
    const CheckOutcome checked =
        checkRecord(record, article, article ? m_folder.articleLength(*article) : std::nullopt);
    if (!checked.result)
        return refused(checked.refusal);
    Submission s;
    // The folder's article id is stored, not the text from the record.
    s.fileId = article->fileId;
    s.result = *checked.result;
    s.endTime = record.endTime;
    s.systemUser = record.systemUser;
    s.computerName = record.computerName;
    s.clientIp = record.localIp;
    // "client via peer" when the address came from X-Forwarded-For.
    s.peer =
        client == peer ? client.toString() : client.toString() + QStringLiteral(" via ") + peer.toString();
    // SHA-256 of the record text in hex; the same text submitted again gives the same hash, which
    // store reports as Replay.
    s.recordHash = QString::fromLatin1(
        QCryptographicHash::hash(record.text().toUtf8(), QCryptographicHash::Sha256).toHex());
    // m_clock is the system clock unless setClock replaced it.
    s.received = m_clock->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    qint64 id = 0;
    switch (m_store.store(s, &id)) {
    case RankStore::Outcome::Replay:
        return refused(QStringLiteral("这份成绩已经提交过了，同一成绩只记录一次。"));
    case RankStore::Outcome::Failed:
        if (m_log)
            m_log(QStringLiteral("database: ") + m_store.lastError());
        else
            std::fprintf(stderr, "database: %s\n", qPrintable(m_store.lastError()));
        return {503,
                kUtf8Html,
                messagePage(QStringLiteral("暂时无法记录成绩"),
                            QStringLiteral("排名服务暂时无法保存成绩，请稍后再提交。")),
                {}};
    case RankStore::Outcome::Stored:
        break;
    }
    // The page includes the row just stored, by its id.
    return {200,
            kUtf8Html,
            rankingPage(*article, m_store.top(article->fileId, kRankingRows), m_store.count(article->fileId),
                        m_store.row(id)),
            {}};
}

void WebService::send(const QHttpServerRequest &request, QTcpSocket *socket, const QHostAddress &client,
                      const Reply &reply)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    // Content-Length is the full body size even for HEAD, whose body is then left empty.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    // The pages change with every result and every edit of the folder.
    responder.writeHeader("Cache-Control", "no-cache");
    if (!reply.location.isEmpty())
        responder.writeHeader("Location", reply.location);
    responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray() : reply.body);

    // The query is reduced to "?…", so rankstr contents such as names and computer names never
    // reach the log; the path is cut to 200 characters.
    QString target = request.url().path(QUrl::FullyEncoded);
    if (request.url().hasQuery())
        target += QStringLiteral("?…");
    const QString line = client.toString() + u' ' +
                         QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                                 int(request.method())))
                             .toUpper() +
                         u' ' + target.left(200) + u' ' + QString::number(reply.status) + u' ' +
                         QString::number(reply.body.size());
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace websvc
