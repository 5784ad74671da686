/*
 * Checks the web client's start-up and transport against a local HTTP stub. The site-selection
 * answer picks the page and data base addresses, and show.cfg is fetched from the data address to
 * fill the popups and addresses. Plain and quick fetches are checked for GBK decoding and their
 * error texts, settings files for GBK with a closing line break and their width limits, and
 * loopback and private addresses for counting as online. WebTest cases get a service built from
 * the fixture's stub, clock, launcher and online flag, and cases needing fresh state call
 * makeService again.
 */
#include "client/web/core/onlinecheck.h"
#include "client/web/core/ranksubmission.h"
#include "client/web/core/settingsfile.h"
#include "support/pump.h"
#include "webfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

using namespace webtest;

namespace
{

class Access : public WebTest
{
};

// Popup 1 is on with time, position and address, popup 2 is off, and NAVI and IP2CITY give
// addresses; both show.asp routes serve it.
const QByteArray kShow = "[SHOW1]\r\nrun=1\r\ntime=5\r\npos=1\r\nurl=http://n/1\r\n[SHOW2]\r\nrun=0\r\n"
                         "[NAVI]\r\nurl=http://navi/\r\n[IP2CITY]\r\nurl=http://ip/\r\n";

TEST_F(Access, SiteSelectionSetsThePageAndDataAddressesOnlyWhenTheAnswerHasTwoFields)
{
    const QString base = stub.base();
    // An empty or single-field answer leaves both bases at the stub's default, two fields give
    // page then data, and a third field is ignored.
    const struct {
        QByteArray answer;
        QString page, data;
    } cases[] = {
        {"", base, base},
        {"http://page.example", base, base},
        {(base + u("/p|") + base + u("/d")).toUtf8(), base + u("/p"), base + u("/d")},
        {(base + u("/p|") + base + u("/d|") + base + u("/x")).toUtf8(), base + u("/p"), base + u("/d")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // A new service per case, so each starts from the default addresses before its start-up
        // step.
        makeService(kFastTiming);
        stub.route("/soft/veda/site.htm", body(c.answer));
        stub.route("/soft/veda/show.asp", body(kShow));
        // The file is served under both roots because it comes from whichever data base the case
        // ends with.
        stub.route("/d/soft/veda/show.asp", body(kShow));

        // Before the start-up step every request uses the default address.
        web::RankSubmission rank(*service);
        rank.showRankList();
        EXPECT_EQ(launcher.opened.last(), base + u("/rank.asp"));

        // The random value 0.427 becomes the query 42 checked after the loop: 0.427 × 100 = 42.7,
        // truncated.
        clock.randoms = {0.427};
        service->startup();
        EXPECT_EQ(service->sites().pageBase(), c.page);
        EXPECT_EQ(service->sites().dataBase(), c.data);
        rank.showRankList();
        EXPECT_EQ(launcher.opened.last(), c.page + u("/rank.asp"));

        // show.cfg came from the data address, was stored and read.
        EXPECT_EQ(readFile(u("show.cfg")), kShow + "\r\n");
        EXPECT_EQ(service->popups()[0].time, 5);
        EXPECT_EQ(service->popups()[0].url, u("http://n/1"));
        EXPECT_EQ(service->naviUrl(), u("http://navi/"));
        EXPECT_EQ(service->ipToCityUrl(), u("http://ip/"));
        // The counting request goes to the data base, so only the cases that set it carry the /d
        // prefix.
        const QByteArray prefix = c.data == base ? "" : "/d";
        EXPECT_TRUE(
            pumpUntil([&] { return stub.targets().contains(prefix + "/soft/veda/vcount.asp?086g2931"); }));
    }
    // The site request: a random number from 0 to 99, asked fresh.
    const QByteArray head = stub.requests().first();
    EXPECT_TRUE(head.startsWith("GET /soft/veda/site.htm?42 HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nIf-Modified-Since: 0\r\n")) << head.toStdString();
}

TEST_F(Access, StartUpStepStopsAtAPopupNumberBeyondSixteenBitsAndDoesNothingOffline)
{
    // Offline, the start-up step sends nothing at all.
    online.isOnline = false;
    service->startup();
    EXPECT_TRUE(stub.requests().isEmpty());

    online.isOnline = true;
    stub.route("/soft/veda/site.htm", body(""));
    // Popup 2's time of 40000 is above the qint16 limit of 32767.
    stub.route("/soft/veda/show.asp", body("[SHOW1]\r\nrun=1\r\ntime=5\r\n[SHOW2]\r\nrun=1\r\ntime=40000\r\n"
                                           "[NAVI]\r\nurl=http://navi/\r\n"));
    service->startup();
    // Reading stops at that number: popup 2 keeps its run flag but its time stays 0, NAVI after it
    // is never read and the counting request is not sent.
    EXPECT_EQ(service->popups()[0].time, 5);
    EXPECT_EQ(service->popups()[1].run, 1);
    EXPECT_EQ(service->popups()[1].time, 0);
    EXPECT_EQ(service->naviUrl(), QString());
    pumpFor(100);
    EXPECT_EQ(stub.hits("/soft/veda/vcount.asp"), 0);
}

TEST_F(Access, PlainFetchTakesGbkBodiesAndFailsOnEveryBrokenAnswer)
{
    // Without Content-Length the body runs until the connection closes.
    HttpStubReply noLength = body("\xd3\xc3 ok");
    noLength.contentLength = false;
    // The connection is cut after 4 of the 10 bytes.
    HttpStubReply dropped = body("0123456789");
    dropped.dropAfter = 4;
    HttpStubReply missing = body("not here");
    missing.status = 404;
    // One byte every 5 ms splits the characters across pieces; the expected text shows they still
    // come out whole.
    HttpStubReply trickle = body("\xc7\xe0\xba\xcc");
    trickle.pieceBytes = 1;
    trickle.pieceDelayMs = 5;
    const struct {
        const char *name;
        HttpStubReply reply;
        bool ok;
        QString text;
    } cases[] = {
        {"gbk", body("\xd3\xc3\xc1\xcb"), true, u("用了")},
        {"empty", body(""), true, QString()},
        {"no length", noLength, true, u("用 ok")},
        {"trickle", trickle, true, u("青禾")},
        {"dropped", dropped, false, u("与服务器的连接被意外中断。")},
        {"404", missing, false, u("服务器返回错误 404。")},
        {"stalled", stall(), false, u("操作超时。")},
    };
    web::Fetcher &f = service->fetcher();
    f.setRequestTimeout(4); // 200 ms here
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is rerouted for every case; on success the decoded text is compared, on
        // failure the error text.
        stub.route("/x", c.reply);
        const web::FetchResult r = f.plainFetch(stub.base() + u("/x"));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(c.ok ? r.text : r.error, c.text);
    }

    // Cancel ends a transfer that is still waiting.
    stub.route("/x", stall());
    // The timer fires while plainFetch waits, which shows the wait runs the event loop.
    QTimer::singleShot(20, [&f] { f.cancel(); });
    EXPECT_EQ(f.plainFetch(stub.base() + u("/x")).error, u("操作已取消。"));

    // Nobody listening.
    const QString closed = u("http://127.0.0.1:1/x");
    // Nothing listens on port 1 of the loopback address, so the connection is refused.
    EXPECT_EQ(f.plainFetch(closed).error, u("无法与服务器建立连接。"));
}

TEST_F(Access, QuickFetchGivesUpOnASilentServerAndAsksAgainWithFourSeconds)
{
    // The first attempt's answer counts whatever its status.
    HttpStubReply missing = body("nope");
    missing.status = 404;
    stub.route("/q", missing);
    // A 404 body is returned as text from the first attempt, with no second request.
    EXPECT_EQ(service->fetcher().quickFetch(stub.base() + u("/q")).text, u("nope"));
    EXPECT_EQ(stub.hits("/q"), 1);

    stub.route("/q", stall());
    // Thirty timing seconds would be 1500 ms here; the time bound below shows quickFetch did not
    // use it.
    service->fetcher().setRequestTimeout(30);
    QElapsedTimer t;
    t.start();
    const web::FetchResult r = service->fetcher().quickFetch(stub.base() + u("/q"));
    const qint64 took = t.elapsed();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u("操作超时。"));
    // Three hits: the earlier 404 request plus the two attempts at the stalled server.
    EXPECT_EQ(stub.hits("/q"), 3);
    // 200 ms for the first attempt, then 4 "seconds" of 50 ms for the plain one.
    EXPECT_GE(took, 400);
    EXPECT_LT(took, 1500);
    // quickFetch leaves the fetcher's time-out at the 4 it used for the plain attempt.
    EXPECT_EQ(service->fetcher().requestTimeout(), 4);
    // The second attempt is a plain request.
    EXPECT_TRUE(stub.requests()[1].contains("If-Modified-Since"));
    EXPECT_FALSE(stub.requests()[2].contains("If-Modified-Since"));
}

TEST_F(Access, QuickFetchWaitsARealFourSecondsWithTheWindowLive)
{
    // Empty timing means real seconds.
    makeService({});
    stub.route("/q", stall());
    // The events run while the first attempt waits: the server is told to
    // answer the second one meanwhile.
    int ticks = 0;
    QTimer live;
    // The timer runs while quickFetch waits; once the first attempt has arrived it reroutes, so
    // the second attempt is answered at once.
    QObject::connect(&live, &QTimer::timeout, [&] {
        ++ticks;
        if (stub.hits("/q") == 1)
            stub.route("/q", body("\xb1\xb1\xbe\xa9"));
    });
    live.start(100);
    QElapsedTimer t;
    t.start();
    const web::FetchResult r = service->fetcher().quickFetch(stub.base() + u("/q"));
    const qint64 took = t.elapsed();
    EXPECT_EQ(r.text, u("北京"));
    EXPECT_EQ(stub.hits("/q"), 2);
    // With the second answer immediate, the 4000 ms lower bound comes from the first attempt's
    // wait; at least 30 ticks of 100 ms show events ran through it.
    EXPECT_GE(took, 4000);
    EXPECT_LT(took, 5500);
    EXPECT_GE(ticks, 30);
}

TEST_F(Access, SettingsFilesAreGbkWithALineBreakAndReadWithTheirWidths)
{
    QString error;
    ASSERT_TRUE(web::storeSettingsFile(u("x.cfg"),
                                       u("[A]\r\nt=青禾\r\nshort=-32768\r\nlong=2147483647\r\n"
                                         "big=32768\r\nhuge=2147483648"),
                                       &error));
    // Stored text is encoded in GBK and gets a CRLF appended.
    EXPECT_EQ(
        readFile(u("x.cfg")),
        "[A]\r\nt=\xc7\xe0\xba\xcc\r\nshort=-32768\r\nlong=2147483647\r\nbig=32768\r\nhuge=2147483648\r\n");
    // readShort gives the value inside qint16, nullopt for 32768 and 0 for an absent key; readLong
    // does the same at 32 bits.
    EXPECT_EQ(web::readShort(u("A"), u("short"), u("x.cfg")), std::optional<qint16>(-32768));
    EXPECT_EQ(web::readShort(u("A"), u("big"), u("x.cfg")), std::nullopt);
    EXPECT_EQ(web::readShort(u("A"), u("none"), u("x.cfg")), std::optional<qint16>(0));
    EXPECT_EQ(web::readLong(u("A"), u("long"), u("x.cfg")), std::optional<qint32>(2147483647));
    EXPECT_EQ(web::readLong(u("A"), u("huge"), u("x.cfg")), std::nullopt);

    // Empty text still writes the closing CRLF.
    ASSERT_TRUE(web::storeSettingsFile(u("x.cfg"), QString(), &error));
    EXPECT_EQ(readFile(u("x.cfg")), "\r\n");

    // A folder where the file should be cannot be written.
    ASSERT_TRUE(QDir(home.path()).mkdir(u("y.cfg")));
    EXPECT_FALSE(web::storeSettingsFile(u("y.cfg"), u("a"), &error));
    EXPECT_EQ(error, u("无法写入文件y.cfg。"));

    // Installed read-only: stored in the user's data folder and read back
    // from there; the program folder keeps its copy.
    ReadOnlyProgramFolder installed;
    ASSERT_TRUE(web::storeSettingsFile(u("x.cfg"), u("[A]\r\nshort=7"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(u("x.cfg")), "\r\n");
    QFile user(installed.userFile(u("x.cfg")));
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "[A]\r\nshort=7\r\n");
    EXPECT_EQ(web::readShort(u("A"), u("short"), u("x.cfg")), std::optional<qint16>(7));
}

TEST(OnlineCheck, LoopbackAndPrivateAddressesAreOnlineWithoutAsking)
{
    const struct {
        const char *url;
        bool local;
    } cases[] = {
        {"http://127.0.0.1:8080", true}, {"http://localhost", true},   {"http://10.2.3.4", true},
        {"http://172.20.0.1", true},     {"http://172.32.0.1", false}, {"http://192.168.0.9:80", true},
        {"http://[::1]:8080", true},     {"http://8.8.8.8", false},    {"http://web.example.com", false}};
    for (const auto &c : cases)
        EXPECT_EQ(web::isLocalNetworkUrl(u(c.url)), c.local) << c.url;
}

} // namespace
