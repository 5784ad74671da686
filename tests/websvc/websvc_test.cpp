/*
 * Tests the web service end to end through ServiceFixture requests. Each served path must return
 * exact bytes with its content type and length, forbidden paths give 404, and the catalogue
 * round-trips through the client's INI reader. Edits to the folder must show on the next request,
 * and oversized targets give 414. The Ranking suite runs once on SQLite and once on a PostgreSQL
 * cluster that postgresUrl() starts on first use. Each test gets emptied tables, submits records
 * built with the client's scoring, and checks placing, escaping, refusals, replays and the
 * per-address limit.
 */
#include "common/ini.h"
#include "fixture.h"
#include "postgrescluster.h"
#include "results.h"
#include "support/qtprint.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace
{

// Shorthand for QStrings from UTF-8 literals, used for the Chinese texts.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every client-facing answer, byte for byte: GBK, CR LF where the INI files have it.
TEST(WebServiceContent, AnswersEachPathWithItsBytes)
{
    ServiceFixture s;
    const QString h = s.home();
    writeFile(h + QStringLiteral("/show.cfg"), gbkLines("[SHOW1]\nrun=1\nurl={base}/soft/veda/news/n1.htm\n"
                                                        "caption=青禾快讯\n[SHOW2]\nrun=0\n"));
    writeFile(h + QStringLiteral("/about/about.htm"), gbkLines("<html><body>关于青禾打字通</body></html>\n"));
    writeFile(h + QStringLiteral("/news/n1.htm"), gbkLines("<p>快讯</p>\n"));
    writeFile(h + QStringLiteral("/ip2city.txt"),
              gbkLines("# 网段\n127.0.0.0/8 本机\n127.0.0.1 服务器自己\n"));
    // A 100000-byte package checks that a large binary is served unchanged and that its digest
    // reaches the update answer.
    const QByteArray package(100000, 'p');
    writeFile(h + QStringLiteral("/update/qh-10.2.sh"), package);
    writeFile(h + QStringLiteral("/update/typeupt.cfg"),
              gbkLines("[VERSION]\ntotal=2\nver=10.2\n[ADDRESS]\nurl={base}/soft/veda/update/qh-10.2.sh\n"
                       "file=qh-10.2.sh\n"));
    const QByteArray b = s.base();
    // The hex digest is expected as a sha256 line under [ADDRESS] in the typeupt.asp answer,
    // although the file on disk has no such line.
    const QByteArray sha = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();

    // Cases run in order: the two vcount.asp requests expect 1 and then 2, so the counter grows by
    // one per request and reordering them breaks the test.
    const struct {
        const char *target;
        QByteArray body;
        QByteArray type;
    } cases[] = {
        {"/soft/veda/site.htm?57", b + "|" + b, "text/plain; charset=gbk"},
        {"/soft/veda/show.asp",
         "[SHOW1]\r\nrun=1\r\nurl=" + b +
             "/soft/veda/news/n1.htm\r\ncaption=\xC7\xE0\xBA\xCC\xBF\xEC\xD1\xB6\r\n"
             "[SHOW2]\r\nrun=0\r\n",
         "text/plain; charset=gbk"},
        {"/soft/veda/about/about.asp",
         "<html><body>\xB9\xD8\xD3\xDA\xC7\xE0\xBA\xCC\xB4\xF2\xD7\xD6\xCD\xA8"
         "</body></html>\r\n",
         "text/html; charset=gbk"},
        {"/soft/veda/news/n1.htm", "<p>\xBF\xEC\xD1\xB6</p>\r\n", "text/html; charset=gbk"},
        // the narrowest range names the address
        {"/soft/veda/ip.asp", gbk::encode(rank::ipLocationPage(u"127.0.0.1"_qs, u("服务器自己"))),
         "text/html; charset=gbk"},
        {"/soft/veda/vcount.asp?086g2931",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=gbk\"></head><body>1</body></html>",
         "text/html; charset=gbk"},
        {"/soft/veda/vcount.asp?086g2931",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=gbk\"></head><body>2</body></html>",
         "text/html; charset=gbk"},
        {"/soft/veda/typeupt.asp",
         "[VERSION]\r\ntotal=2\r\nver=10.2\r\n[ADDRESS]\r\nsha256=" + sha + "\r\nurl=" + b +
             "/soft/veda/update/qh-10.2.sh\r\nfile=qh-10.2.sh\r\n",
         "text/plain; charset=gbk"},
        {"/soft/veda/update/qh-10.2.sh", package, "application/octet-stream"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        const HttpReply r = s.get(QString::fromLatin1(c.target));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.headers.at("content-type"), c.type);
        // Content-Length must equal the exact body size for every case, the 100000-byte package
        // included.
        EXPECT_EQ(r.headers.at("content-length"), QByteArray::number(c.body.size()));
    }
    // Serving typeupt.asp must leave the file on disk as it was; it still reads total=2.
    EXPECT_EQ(ini::readText(s.home() + QStringLiteral("/update/typeupt.cfg"), u"VERSION", u"total"), u"2");

    // Only what is meant to be served: no way out of the folder, no settings, no database.
    for (const char *target :
         {"/soft/veda/news/../site.cfg", "/soft/veda/news/%2e%2e/ip2city.txt",
          "/soft/veda/update/typeupt.cfg", "/soft/veda/websvc.db", "/soft/veda/ip2city.txt",
          "/soft/veda/articles/a3.txt", "/soft/veda/about/.hidden", "/etc/passwd"}) {
        // Parent steps, whether raw or percent-encoded, settings, the IP table, the raw update
        // config, the database, hidden files and paths outside the prefix all get the same 404.
        SCOPED_TRACE(target);
        EXPECT_EQ(s.get(QString::fromLatin1(target)).status, 404);
    }
    // One log line per request.
    EXPECT_TRUE(s.log.last().startsWith(u"127.0.0.1 GET /etc/passwd 404 ")) << s.log.last().toStdString();
}

// The catalogue becomes netlist.cfg; the client's INI readers get it back,
// and each entry's addr gives the article's text.
TEST(WebServiceContent, NetlistReadsBackAsTheCatalogue)
{
    ServiceFixture s;
    const HttpReply r = s.get(QStringLiteral("/soft/veda/netlist.asp"));
    ASSERT_EQ(r.status, 200);
    // Stored as the client stores it: the text and a line break.
    const QString netlist = s.home() + QStringLiteral("/netlist.cfg");
    // The body is saved with one extra CR LF, as the client saves it, before the INI reader reads
    // it back.
    writeFile(netlist, r.body + "\r\n");
    const struct {
        const char *title;
        int timelen, testonly;
        const char *fileid, *date;
    } expected[] = {
        {"秋天的校园", 10, 0, "a1", "2026-03-15"},
        {"只供测试", 0, 1, "a2", "2026-04-01"},
        {"水的旅行", 5, 0, "a4", "2026-04-02"}, // the entry without an id is left out
    };
    int n = 0;
    for (const auto &e : expected) {
        // Sections are expected as FILE1, FILE2 and so on, in catalogue order, with the entry that
        // has no id skipped.
        const QString section = QStringLiteral("FILE%1").arg(++n);
        SCOPED_TRACE(section.toStdString());
        EXPECT_EQ(ini::readText(netlist, section, u"title"), u(e.title));
        EXPECT_EQ(ini::readInt(netlist, section, u"timelen"), e.timelen);
        EXPECT_EQ(ini::readInt(netlist, section, u"testonly"), e.testonly);
        EXPECT_EQ(ini::readText(netlist, section, u"fileid"), u(e.fileid));
        EXPECT_EQ(ini::readText(netlist, section, u"date"), u(e.date));
        // addr is a server path; fetching it must return the article file's bytes unchanged.
        const HttpReply text = s.get(ini::readText(netlist, section, u"addr"));
        EXPECT_EQ(text.status, 200);
        QFile f(s.home() + QStringLiteral("/articles/") + u(e.fileid) + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(text.body, f.readAll());
    }
    // Only three sections exist, so a fourth reads as empty.
    EXPECT_EQ(ini::readText(netlist, u"FILE4", u"title"), QString());
    EXPECT_FALSE(r.body.contains("\n\n")) << "no blank lines";
    // Equal counts mean every LF in the answer is part of a CR LF pair.
    EXPECT_EQ(r.body.count("\r\n"), r.body.count("\n"));
}

TEST(WebServiceContent, EditsOfTheFolderShowAtTheNextRequest)
{
    ServiceFixture s;
    EXPECT_TRUE(s.get(QStringLiteral("/soft/veda/netlist.asp")).body.contains("fileid=a4"));
    // The new catalogue's single article has id b1 but file a1.txt; addr is built from the id, and
    // a missing date gives an empty date line.
    writeFile(s.home() + QStringLiteral("/articles/articles.cfg"),
              gbkLines("[ARTICLE1]\ntitle=新文章\nfileid=b1\nminutes=3\nfile=a1.txt\n"));
    EXPECT_EQ(s.get(QStringLiteral("/soft/veda/netlist.asp")).body,
              gbkLines("[FILE1]\ntitle=新文章\ntimelen=3\ntestonly=0\nfileid=b1\ndate=\n"
                       "addr=/soft/veda/articles/b1.txt\n"));
    // The page and data entries of [SITE] become the two halves of the site.htm answer, in that
    // order.
    writeFile(s.home() + QStringLiteral("/site.cfg"),
              gbkLines("[SITE]\npage=https://pages.example\ndata=http://10.0.0.5:8080\n"));
    // The number after the question mark does not change the answer; the first test used 57.
    EXPECT_EQ(s.get(QStringLiteral("/soft/veda/site.htm?3")).body,
              "https://pages.example|http://10.0.0.5:8080");
    // The board follows the catalogue too.
    const HttpReply board = s.get(QStringLiteral("/rank.asp"));
    EXPECT_TRUE(board.body.contains(u("新文章").toUtf8()));
    EXPECT_FALSE(board.body.contains(u("秋天的校园").toUtf8()));
}

TEST(WebServiceContent, RefusesRequestTargetsOver8KiB)
{
    ServiceFixture s;
    // The prefix is 23 characters, so 8200 padding gives 8223, past 8 KiB (8192), while 8000 gives
    // 8023, under it.
    const QString pad = QStringLiteral("/soft/veda/netlist.asp?") + QString(8200, u'a');
    EXPECT_EQ(s.get(pad).status, 414);
    EXPECT_EQ(s.get(QStringLiteral("/soft/veda/netlist.asp?") + QString(8000, u'a')).status, 200);
    // A rank record of 8 KiB is refused before it is decoded or counted.
    EXPECT_EQ(s.get(QStringLiteral("/rank.asp?rankstr=") + QString(8200, u'a')).status, 414);
    // Only GET is served; a POST gets 405 and is logged like any other request.
    EXPECT_EQ(s.request("POST /rank.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n").status, 405);
    EXPECT_TRUE(s.log.last().startsWith(u"127.0.0.1 POST /rank.asp 405 ")) << s.log.last().toStdString();
}

// --- Ranking, on SQLite and on PostgreSQL ---

PostgresCluster *g_cluster = nullptr;
// Keeps the first start failure, so every later PostgreSQL test fails at once with the same
// message instead of starting another cluster.
QString g_clusterError;

class ClusterEnvironment : public ::testing::Environment
{
  public:
    // Deleting the cluster stops its server and removes its folder after all tests have run.
    void TearDown() override
    {
        delete g_cluster;
        g_cluster = nullptr;
    }
};
// Registered during static initialisation, before main runs the tests; gtest takes ownership of
// the environment.
[[maybe_unused]] ::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

// Started by the first test that needs it, stopped when the program ends.
QString postgresUrl()
{
    // The cluster is created once; after a failed start the object stays and only its error is
    // used.
    if (!g_cluster && g_clusterError.isEmpty()) {
        g_cluster = new PostgresCluster;
        g_clusterError = g_cluster->start();
    }
    if (!g_clusterError.isEmpty())
        return {};
    // Each test starts from an empty database.
    {
        // A separate connection named reset drops the tables a previous test may have left, so
        // each test starts empty.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reset"));
        db.setHostName(g_cluster->socketFolder());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            // Silences the notices that DROP TABLE IF EXISTS raises for tables that are not there.
            QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
            QSqlQuery(db).exec(
                QStringLiteral("DROP TABLE IF EXISTS results, score_counts, counters, schema_info"));
        }
        // The handle goes out of scope in this block before removeDatabase, because removing a
        // connection still in use makes Qt warn.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reset"));
    return g_cluster->url();
}

// The parameter selects the database: sqlite passes an empty url to ServiceFixture, and postgresql
// passes the cluster's url.
class Ranking : public ::testing::TestWithParam<const char *>
{
  protected:
    void SetUp() override
    {
        QString url;
        if (std::string(GetParam()) == "postgresql") {
            url = postgresUrl();
            // An assertion in SetUp ends the test here and reports why the cluster did not start.
            ASSERT_FALSE(url.isEmpty()) << g_clusterError.toStdString();
        }
        s = std::make_unique<ServiceFixture>(url);
        ASSERT_TRUE(s->service);
    }

    HttpReply submit(const rank::RankRecord &r)
    {
        // encode picks separator letters from m_random; the fixed seed 99 makes every run send the
        // same strings.
        return s->get(QStringLiteral("/rank.asp?rankstr=") + rank::encode(r, m_random));
    }
    // Counts stored results for both listed articles, so a record stored under either one is
    // noticed.
    qint64 stored() { return s->store->count(QStringLiteral("a1")) + s->store->count(QStringLiteral("a4")); }

    std::unique_ptr<ServiceFixture> s;
    QRandomGenerator m_random{99};
};

// Names of the results on a page, in the order shown, and the marked one.
QStringList namesOn(const QByteArray &page, QString *marked = nullptr)
{
    QStringList names;
    // Matches each result row's name cell after its number cell; group 1 is present only on the
    // row marked mine.
    static const QRegularExpression row(
        QStringLiteral("<tr( class=\"mine\")?><td class=\"num\">\\d+</td><td>([^<]*)</td>"));
    for (auto it = row.globalMatch(QString::fromUtf8(page)); it.hasNext();) {
        const auto m = it.next();
        names.append(m.captured(2));
        // If several rows were marked, the last one would be reported.
        if (marked && !m.captured(1).isEmpty())
            *marked = m.captured(2);
    }
    return names;
}

TEST_P(Ranking, StoresAResultAndShowsItsPlace)
{
    // 10-minute article: scores 30, 45.5 (completed early), 30 again with less time, 12.
    EXPECT_EQ(submit(clientRecord(u("甲"), u"a1"_qs, 10, 600, 300, 20)).status, 200);
    EXPECT_EQ(submit(clientRecord(u("乙"), u"a1"_qs, 10, 400, 300, 10, 3)).status, 200);
    EXPECT_EQ(submit(clientRecord(u("丁"), u"a1"_qs, 10, 600, 120, 8)).status, 200);
    // The name carries markup, which must come back escaped on the page.
    const HttpReply r = submit(clientRecord(u("<b>丙</b>"), u"a1"_qs, 10, 600, 300, 2));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.at("content-type"), "text/html; charset=utf-8");
    const QString page = QString::fromUtf8(r.body);
    // 丙 ties with 甲 at 30 and shares second place; the tie goes to the earlier result.
    EXPECT_TRUE(page.contains(u("你在全国排第 2 名"))) << r.body.toStdString();
    QString marked;
    // The expected order is the score order, with 甲 ahead of 丙 because 甲 was stored first.
    EXPECT_EQ(namesOn(r.body, &marked), (QStringList{u("乙"), u("甲"), u("&lt;b&gt;丙&lt;/b&gt;"), u("丁")}));
    EXPECT_EQ(marked, u("&lt;b&gt;丙&lt;/b&gt;"));
    EXPECT_TRUE(page.contains(u("第一机房")));
    EXPECT_TRUE(page.contains(u("10分00秒")));
    // What the record carries for the operator never reaches a page.
    for (const char *hidden : {"LAB-PC-07", "pupil-account", "10.9.8.7", "127.0.0.1"})
        EXPECT_FALSE(r.body.contains(hidden)) << hidden;

    // The board: every listed article with its best results; the test-only one is not there.
    const HttpReply board = s->get(QStringLiteral("/rank.asp"));
    ASSERT_EQ(board.status, 200);
    // The board lists this article's results in the same order, without a marked row.
    EXPECT_EQ(namesOn(board.body), (QStringList{u("乙"), u("甲"), u("&lt;b&gt;丙&lt;/b&gt;"), u("丁")}));
    EXPECT_TRUE(board.body.contains(u("水的旅行").toUtf8()));
    EXPECT_FALSE(board.body.contains(u("只供测试").toUtf8()));
    // The a4 article has no results but is listed, so its page exists, while an unknown id gives
    // 404.
    EXPECT_EQ(s->get(QStringLiteral("/rank.asp?fileid=a4")).status, 200);
    EXPECT_EQ(s->get(QStringLiteral("/rank.asp?fileid=nope")).status, 404);
}

TEST_P(Ranking, RefusesWithA400AndStoresNothing)
{
    const rank::RankRecord good = clientRecord(u("甲"), u"a1"_qs, 10, 600, 300, 20);
    const QString encoded = rank::encode(good, m_random);
    rank::RankRecord unknown = good, inconsistent = good, extraField = good;
    unknown.fileId = QStringLiteral("a3");
    inconsistent.speed = QStringLiteral("40");
    extraField.userName = u("甲|乙");
    const struct {
        const char *what;
        QString rankstr;
    } cases[] = {
        {"nothing", QString()},
        {"bad letters", encoded + u'z'},
        {"upper case", encoded.toUpper()},
        {"odd hex", QStringLiteral("apuy") + encoded}, // a code with a leading zero
        {"a separator missing", encoded.mid(1)},
        {"wrong field count", rank::encode(extraField, m_random)},
        {"unknown fileid", rank::encode(unknown, m_random)},
        {"inconsistent numbers", rank::encode(inconsistent, m_random)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply r = s->get(QStringLiteral("/rank.asp?rankstr=") + c.rankstr);
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(QString::fromUtf8(r.body).contains(u("成绩未能提交")));
    }
    // None of the refused cases may leave a stored result.
    EXPECT_EQ(stored(), 0);
    // The same record again, whatever its separator letters, is a replay.
    EXPECT_EQ(s->get(QStringLiteral("/rank.asp?rankstr=") + encoded).status, 200);
    const HttpReply replay = submit(good);
    EXPECT_EQ(replay.status, 400);
    EXPECT_TRUE(QString::fromUtf8(replay.body).contains(u("已经提交过了")));
    EXPECT_EQ(stored(), 1);
}

TEST_P(Ranking, LimitsSubmissionsPerAddress)
{
    // One submission per minute with a burst of two: the first two pass and the third gets 429.
    writeFile(s->home() + QStringLiteral("/site.cfg"), gbkLines("[RANK]\nperminute=1\nburst=2\n"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(submit(clientRecord(u("甲"), u"a1"_qs, 10, 600, 300 + i, 20)).status, 200);
    const HttpReply limited = submit(clientRecord(u("甲"), u"a1"_qs, 10, 600, 310, 20));
    EXPECT_EQ(limited.status, 429);
    EXPECT_TRUE(QString::fromUtf8(limited.body).contains(u("太频繁")));
    EXPECT_EQ(stored(), 2);
    // Advancing the limiter by 60000 ms restores one minute's allowance. The refused record was
    // never stored, so sending it again is not a replay.
    s->service->rateLimiter().advance(60000);
    EXPECT_EQ(submit(clientRecord(u("甲"), u"a1"_qs, 10, 600, 310, 20)).status, 200);
}

// The parameter text becomes the test-name suffix, so runs are named sqlite and postgresql.
INSTANTIATE_TEST_SUITE_P(Databases, Ranking, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
