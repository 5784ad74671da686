// The popup scheduler, the navigation button, the about page and the
// maker's site, with the windows replaced by a log of what they were asked.
#include "client/web/core/popups.h"

#include "web/webfixture.h"

#include <QUrl>

#include <vector>

namespace
{

using webtest::u;

// Stands in for the popup windows: each request is kept whole in `news` or `adverts` for field
// checks, and each call also adds a log line stamped with `now`, so one list shows both the order
// and the tick of every call.
struct FakeWindows : web::PopupWindows {
    quint32 now = 0; // the tick the log entries are stamped with
    QStringList log;
    QList<web::NewsRequest> news;
    QList<web::AdvertRequest> adverts;

    void showNews(const web::NewsRequest &r) override
    {
        news << r;
        log << QStringLiteral("%1 news %2").arg(now).arg(r.url);
    }
    void showAdvert(const web::AdvertRequest &r, const QString &firstUrl) override
    {
        adverts << r;
        log << QStringLiteral("%1 advert %2 first %3").arg(now).arg(r.url, firstUrl);
    }
    // Only the first URL is logged; the speed box test expects it empty before any slot has come
    // due.
    void showAdvertQuietly(const QString &firstUrl) override
    {
        log << QStringLiteral("%1 quiet %2").arg(now).arg(firstUrl);
    }
    void raiseMainWindow() override { log << QStringLiteral("%1 raise").arg(now); }
};

// Builds a slot from the four fields that decide whether and when it fires; every other field
// keeps the PopupSlot default.
web::PopupSlot slot(qint16 run, qint16 time, qint16 pos, const char *url)
{
    web::PopupSlot s;
    s.run = run;
    s.time = time;
    s.pos = pos;
    s.url = u(url);
    return s;
}

class Popups : public webtest::WebTest
{
  protected:
    // Table-driven tests call this again for each case, so every case gets a fresh service, log
    // and scheduler. `windows` is reassigned in place, so its address stays the same. The
    // scheduler's callback reads `testing` through `this`, so a test flips it between ticks to
    // play a test running.
    void SetUp() override
    {
        WebTest::SetUp();
        windows = FakeWindows{};
        testing = false;
        scheduler = std::make_unique<web::PopupScheduler>(*service, windows, [this] { return testing; });
    }
    // Clears the service's own table, which the scheduler reads, then fills it from index 0 in the
    // given order.
    void setSlots(const std::vector<web::PopupSlot> &entries)
    {
        web::PopupTable &table = service->popups();
        table = {};
        size_t i = 0;
        for (const web::PopupSlot &s : entries)
            table[i++] = s;
    }
    // `now` is set to the counter value this tick will reach, because the windows are called
    // during the tick. For example, after four ticks the counter is 4, so the fifth call stamps 5,
    // and a slot with time 5 logs "5 news …".
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            windows.now = scheduler->counter() + 1;
            scheduler->tick();
        }
    }

    FakeWindows windows;
    bool testing = false;
    std::unique_ptr<web::PopupScheduler> scheduler;
};

TEST_F(Popups, SlotsFireAtTheirTickInSlotOrderAndTheListEndsAtRunZero)
{
    // Rules the cases expect: pos 1 shows news and pos 2 an advert, while any other pos shows
    // nothing. Slots due on one tick fire in table order. Run 2 is skipped, and every other
    // non-zero run is active. The first run-0 slot stops the scan, and that slot does not fire
    // either.
    const struct Case {
        const char *name;
        std::vector<web::PopupSlot> entries;
        QStringList expected;
    } cases[] = {
        {"one news slot at 5", {slot(1, 5, 1, "n")}, {u("5 news n")}},
        {"same tick, slot order",
         {slot(1, 4, 2, "a"), slot(1, 4, 1, "n1"), slot(1, 2, 1, "early"), slot(1, 4, 1, "n2")},
         {u("2 news early"), u("4 advert a first a"), u("4 news n1"), u("4 news n2")}},
        {"run 2 is skipped, later slots fire", {slot(2, 3, 1, "off"), slot(1, 3, 1, "on")}, {u("3 news on")}},
        {"run 0 ends the list, itself included",
         {slot(1, 6, 1, "a"), slot(0, 3, 1, "end"), slot(1, 3, 1, "hidden")},
         {u("6 news a")}},
        {"other positions show nothing",
         {slot(1, 3, 3, "x"), slot(1, 3, 0, "y"), slot(1, 3, 2, "ad")},
         {u("3 advert ad first ad")}},
        {"any other run value is active",
         {slot(-1, 2, 1, "a"), slot(7, 2, 1, "b")},
         {u("2 news a"), u("2 news b")}},
        {"time 0 and negative times wait for the wrap", {slot(1, 0, 1, "zero"), slot(1, -5, 1, "neg")}, {}},
    };
    // Only ten ticks run, so times 1 to 10 can fire. Time 0 is reached only after the counter
    // wraps at 60000.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setSlots(c.entries);
        ticks(10);
        EXPECT_EQ(windows.log, c.expected);
    }
}

TEST_F(Popups, WindowsAreAskedForTheSlotsSizeCaptionAndShowingRules)
{
    // The expected requests show the mapping. An empty caption becomes the default "青禾快讯". A news
    // slot's second flag is set for top 1 but not for top 2. An advert's first flag is set for
    // border 0 and cleared for border 1. A size the slot never set stays 0 by 0.
    web::PopupSlot news = slot(1, 1, 1, "http://n/");
    news.width = 560;
    news.height = 380;
    news.top = 1;
    news.border = 0; // no meaning for the news window
    web::PopupSlot captioned = slot(1, 2, 1, "http://c/");
    captioned.caption = u("班级通知");
    captioned.top = 2;
    web::PopupSlot ad = slot(1, 3, 2, "http://ad/");
    ad.width = 300;
    ad.height = 200;
    ad.border = 0;
    ad.focus = 0;
    web::PopupSlot framedAd = slot(1, 4, 2, "http://ad2/");
    framedAd.border = 1;
    framedAd.focus = 1;
    framedAd.top = 1;
    setSlots({news, captioned, ad, framedAd});
    ticks(4);

    ASSERT_EQ(windows.news.size(), 2);
    EXPECT_EQ(windows.news[0], (web::NewsRequest{560, 380, u("青禾快讯"), u("http://n/"), true, true}));
    EXPECT_EQ(windows.news[1], (web::NewsRequest{0, 0, u("班级通知"), u("http://c/"), true, false}));
    ASSERT_EQ(windows.adverts.size(), 2);
    EXPECT_EQ(windows.adverts[0], (web::AdvertRequest{300, 200, u("http://ad/"), true, false, false}));
    EXPECT_EQ(windows.adverts[1], (web::AdvertRequest{0, 0, u("http://ad2/"), false, true, true}));
    // Nothing is tested here, so no raise is expected.
    EXPECT_FALSE(windows.log.join(u(",")).contains(u("raise")));
}

TEST_F(Popups, ADuringATestIsPutOffTenTicksUnlessTheSlotMayDisturb)
{
    // The test runs over ticks [from, to]; the slot is due at 5.
    const struct Case {
        const char *name;
        qint16 pos, nodisturb;
        int testFrom, testTo;
        QStringList expected;
        qint16 timeAfter;
    } cases[] = {
        {"news, test over by 15", 1, 0, 1, 14, {u("15 news p")}, 15},
        {"advert, test over by 15", 2, 0, 1, 14, {u("15 advert p first p")}, 15},
        {"test still on at 15: again at 25", 1, 0, 1, 20, {u("25 news p")}, 25},
        {"nodisturb other than 1 also waits", 1, 2, 5, 5, {u("15 news p")}, 15},
        {"news may disturb", 1, 1, 1, 30, {u("5 news p")}, 5},
        {"advert may disturb: the practice window keeps the keys",
         2,
         1,
         1,
         30,
         {u("5 advert p first p"), u("5 raise")},
         5},
        {"other positions are not put off", 3, 0, 1, 30, {}, 5},
        {"test over before its tick", 1, 0, 1, 4, {u("5 news p")}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        web::PopupSlot s = slot(1, 5, c.pos, "p");
        s.nodisturb = c.nodisturb;
        setSlots({s});
        // `testing` is set before each single tick, so during tick t it is true exactly when t
        // lies in [testFrom, testTo].
        for (int t = 1; t <= 40; ++t) {
            testing = t >= c.testFrom && t <= c.testTo;
            ticks(1);
        }
        EXPECT_EQ(windows.log, c.expected);
        EXPECT_EQ(service->popups()[0].time, c.timeAfter); // kept for the rest of the run
    }
}

TEST_F(Popups, APostponementPastSixteenBitsEndsTheTickSoTheSlotNeverFires)
{
    const struct Case {
        // For 32757, moving it by 10 gives 32767, which still fits qint16. For 32758 it would give
        // 32768, which does not fit, so the tick ends with the time unchanged. The counter never
        // meets 32758 again before the wrap.
        qint16 time;
        QStringList expected;
        qint16 timeAfter;
    } cases[] = {
        {32757, {u("32757 news second"), u("32767 news p")}, 32767},
        {32758, {}, 32758}, // the slot after it in the same tick is not reached
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        SetUp();
        setSlots({slot(1, c.time, 1, "p"), slot(1, c.time, 1, "second")});
        // The second slot may disturb, so it would fire during the test if the scan reached it.
        service->popups()[1].nodisturb = 1;
        // This leaves the counter one short of the due tick, so the single tick with `testing` on
        // is the due one.
        ticks(c.time - 1);
        testing = true;
        ticks(1);
        testing = false;
        ticks(20);
        EXPECT_EQ(windows.log, c.expected);
        EXPECT_EQ(service->popups()[0].time, c.timeAfter);
    }
}

TEST_F(Popups, OfflineAtItsTickASlotIsLostAndTheRestOfTheTickWithIt)
{
    // The online check runs only when a slot is due. A failed check at tick 3 drops "a" and ends
    // the tick, so "b" is never shown or checked. "c" still fires at 4.
    setSlots({slot(1, 3, 1, "a"), slot(1, 3, 2, "b"), slot(1, 4, 1, "c")});
    ticks(2);
    EXPECT_EQ(online.asked, 0); // asked only when a slot is due
    online.isOnline = false;
    ticks(1);
    // Asked only once at tick 3, although two slots were due.
    EXPECT_EQ(online.asked, 1);
    online.isOnline = true;
    ticks(20);
    EXPECT_EQ(windows.log, QStringList{u("4 news c")});
    // currentSlot counts from 1: 3 is "c", the last slot that came due.
    EXPECT_EQ(scheduler->currentSlot(), 3);
}

TEST_F(Popups, ANegativeSizeFailsTheWindowAndEndsTheTick)
{
    // The advert window fails on height -1 before anything is logged. The news slot in the same
    // tick is then skipped, and the slot on the next tick fires.
    web::PopupSlot bad = slot(1, 2, 2, "bad");
    bad.height = -1;
    setSlots({bad, slot(1, 2, 1, "same tick"), slot(1, 3, 1, "next tick")});
    ticks(5);
    EXPECT_EQ(windows.log, QStringList{u("3 news next tick")});
}

TEST_F(Popups, TheCounterWrapsAt60000AndSlotsFireAgainInTheNextCycle)
{
    setSlots({slot(1, 0, 1, "zero"), slot(1, 5, 1, "five")});
    ticks(59999);
    EXPECT_EQ(scheduler->counter(), 59999u);
    EXPECT_EQ(windows.log, QStringList{u("5 news five")});
    windows.log.clear();
    // ticks() would stamp 60000 here, but the counter wraps to 0.
    windows.now = 0;
    scheduler->tick();
    EXPECT_EQ(scheduler->counter(), 0u);
    ticks(5);
    EXPECT_EQ(windows.log, (QStringList{u("0 news zero"), u("5 news five")}));
}

TEST_F(Popups, TheSpeedBoxOpensTheAdvertOnTheSlotThatCameLast)
{
    // Clicked before any slot has come due, it shows the advert quietly with an empty URL at
    // counter 0.
    scheduler->speedBoxClicked();
    web::PopupSlot put = slot(1, 3, 2, "put off");
    setSlots({slot(1, 2, 1, "news"), put});
    ticks(2);
    scheduler->speedBoxClicked();
    // With `testing` on, the advert due at 3 is put off. The next click still opens that slot's
    // URL, and currentSlot reads 2.
    testing = true;
    ticks(1); // put off, yet it is the current slot now
    scheduler->speedBoxClicked();
    EXPECT_EQ(windows.log,
              (QStringList{u("0 quiet "), u("2 news news"), u("2 quiet news"), u("3 quiet put off")}));
    EXPECT_EQ(scheduler->currentSlot(), 2);
}

TEST_F(Popups, NavigationShowsTheNewsWindowOrTheBrowserAsShowCfgSays)
{
    const QString base = stub.base();
    const struct Case {
        const char *name;
        QByteArray showCfg;
        QStringList news;   // "w h caption url"
        QStringList opened; // in the browser
    } cases[] = {
        {"news window, defaults",
         "[NAVI]\r\nbox=1\r\n",
         {u("800 400 青禾快讯 ") + base + u("/soft/veda/news/index.htm")},
         {}},
        {"news window as NAVI says",
         // "导航" in GBK
         "[NAVI]\r\nbox=1\r\nwidth=640\r\nheight=300\r\ncaption=\xb5\xbc\xba\xbd\r\nurl=http://navi/\r\n",
         {u("640 300 导航 http://navi/")},
         {}},
        {"browser: the page address before the start-up step",
         "[NAVI]\r\nbox=0\r\nurl=http://navi/\r\n",
         {},
         {base}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(u("show.cfg"), c.showCfg);
        windows.news.clear();
        launcher.opened.clear();
        // A fresh SitePages for each case. box=1 shows the news window, with defaults of 800 by
        // 400, caption "青禾快讯" and the service's news page. box=0 opens the stub's base address,
        // not the url key in show.cfg.
        web::SitePages pages(*service, windows);
        pages.navigate();
        QStringList news;
        for (const web::NewsRequest &r : windows.news) {
            news << QStringLiteral("%1 %2 %3 %4").arg(r.width).arg(r.height).arg(r.caption, r.url);
            // Navigation's news window is neither centred nor kept on top, unlike a slot with top
            // 1.
            EXPECT_FALSE(r.centre);
            EXPECT_FALSE(r.topMost);
        }
        EXPECT_EQ(news, c.news);
        EXPECT_EQ(launcher.opened, c.opened);
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Popups, NavigationToTheBrowserTakesThePageHeldSinceStartUp)
{
    stub.route("/soft/veda/site.htm", body(""));
    stub.route("/soft/veda/show.asp", body("[NAVI]\r\nbox=0\r\nurl=http://navi/\r\n"));
    // Start-up fetches show.asp from the stub, which supplies the page held. The show.cfg written
    // after it only changes the file.
    service->startup();
    // A later show.cfg does not change the page held.
    writeFile(u("show.cfg"), "[NAVI]\r\nurl=http://other/\r\n");
    web::SitePages(*service, windows).navigate();
    EXPECT_EQ(launcher.opened, QStringList{u("http://navi/")});
}

TEST_F(Popups, NavigationOfflineOrWithABrokenShowCfgSaysSoAndOpensNothing)
{
    web::SitePages pages(*service, windows);
    online.isOnline = false;
    pages.navigate();
    EXPECT_EQ(prompts.lastText(), u("网络连接不可用！"));
    online.isOnline = true;
    // A width of 99999 does not fit 16 bits: the overflow prompt appears and nothing is shown or
    // opened.
    writeFile(u("show.cfg"), "[NAVI]\r\nbox=1\r\nwidth=99999\r\n");
    pages.navigate();
    EXPECT_EQ(prompts.lastText(), u("溢出"));
    EXPECT_TRUE(windows.news.isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());

    // When the launcher fails, the prompt quotes the address so the pupil can open it by hand.
    launcher.canOpen = false;
    pages.visitSite();
    EXPECT_EQ(prompts.lastText(), u("没有找到可以打开网页的浏览器。网址是：\r\n") + stub.base());
}

TEST_F(Popups, AboutPageComesFromTheWebServiceOnlineAndFromTheProgramFolderOffline)
{
    web::SitePages pages(*service, windows);
    EXPECT_EQ(pages.aboutUrl(), stub.base() + u("/soft/veda/about/about.asp"));
    online.isOnline = false;
    // Offline, the about page is the local file about/about.htm in the program folder.
    EXPECT_EQ(QUrl(pages.aboutUrl()).toLocalFile(), file(u("about/about.htm")));
    // The maker's site needs no online check.
    pages.visitSite();
    EXPECT_EQ(launcher.opened, QStringList{stub.base()});
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace
