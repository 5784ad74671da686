// The page windows as a pupil meets them: an advert whose page closes it,
// the news window a slot opens and reuses, the about page shipped in the
// program folder, and the practice window's items bound to them.
#include "client/shell/core/login.h"
#include "client/shell/windows/ClickLabel.h"
#include "client/shell/windows/InputBox.h"
#include "client/shell/windows/frmMain.h"
#include "client/web/windows/frmAD.h"
#include "client/web/windows/frmAbout.h"
#include "client/web/windows/frmNews.h"
#include "client/web/windows/webengine.h"
#include "client/web/windows/webpopups.h"
#include "support/pump.h"
#include "web/webfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include <cstdlib>

namespace
{

using webtest::u;

// Before the test main makes its QApplication.
const bool sandboxOff = webengine::prepareProcess();

// Writes pages into the program folder and fills slots straight into the service's table, so one
// tick of a WebPopups scheduler opens real windows.
class PageWindows : public webtest::WebTest
{
  protected:
    // Returns the file URL as a string, the form the tests compare against the browser's URL and
    // the launcher's log.
    QString page(const QString &name, const QByteArray &html)
    {
        writeFile(name, html);
        return QUrl::fromLocalFile(file(name)).toString();
    }
    // n counts from 1. The 300 by 200 size is what the geometry checks assume.
    void setSlot(int n, qint16 time, qint16 pos, const QString &url)
    {
        web::PopupSlot &s = service->popups()[size_t(n - 1)];
        s.run = 1;
        s.time = time;
        s.pos = pos;
        s.url = url;
        s.width = 300;
        s.height = 200;
    }
};

TEST_F(PageWindows, AnAdvertWithoutBorderSitsAtTheBottomRightAndItsPageClosesIt)
{
    (void)sandboxOff;
    // The page waits for the window's object, as the web service's adverts do.
    const QString ad = page(u("ad.htm"), "<html><body>ad<script>"
                                         "function tryClose() {"
                                         "  if (document.body.extend) document.body.extend.doClose('');"
                                         "  else setTimeout(tryClose, 20); }"
                                         "tryClose();</script></body></html>");
    // Due at tick 1, as an advert; border 0 below makes it frameless.
    setSlot(1, 1, 2, ad);
    service->popups()[0].border = 0;
    WebPopups popups(*service);
    popups.scheduler().tick();

    // QPointer turns null when the window is deleted, so the wait below tells closing by doClose
    // apart from merely hiding.
    QPointer<frmAD> window = popups.advertWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u("青禾推荐"));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Bottom-right of the assumed 1024 by 768 screen, leaving 38 pixels at the bottom: 724, 530,
    // 300, 200.
    EXPECT_EQ(window->frameGeometry(), QRect(1024 - 300, 768 - 38 - 200, 300, 200));
    // Closed by doClose, the window is gone; the next firing makes a new one.
    EXPECT_TRUE(pumpUntil([&] { return window.isNull(); }, 20000));
}

TEST_F(PageWindows, NewsSlotsShareOneCentredWindowAndTheLaterWins)
{
    const QString first = page(u("n1.htm"), "<html><head><title>one</title></head><body>1</body></html>");
    const QString second = page(u("n2.htm"), "<html><head><title>two</title></head><body>2</body></html>");
    // Both news slots are due at tick 1. The second, with caption, size and top 1, sets the one
    // window last and its page is the one that loads.
    setSlot(1, 1, 1, first);
    setSlot(2, 1, 1, second);
    service->popups()[1].caption = u("班级通知");
    service->popups()[1].width = 560;
    service->popups()[1].height = 380;
    service->popups()[1].top = 1;
    WebPopups popups(*service);
    popups.scheduler().tick();

    frmNews *news = popups.newsWindow();
    ASSERT_TRUE(news);
    EXPECT_EQ(news->windowTitle(), u("班级通知"));
    EXPECT_EQ(news->size(), QSize(560, 380));
    EXPECT_TRUE(news->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(pumpUntil([&] { return news->browser->title() == u("two"); }, 20000));
    // Centred to a pixel (the frame's halves may differ by one).
    EXPECT_TRUE(pumpUntil([&] {
        const QPoint off = news->frameGeometry().center() - QRect(0, 0, 1024, 768).center();
        return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    }));
}

TEST_F(PageWindows, ALinkToANewWindowOpensInTheUsersBrowser)
{
    // The shipped news pages link the ranking board this way.
    const QString board = page(u("board.htm"), "<html><body>board</body></html>");
    // The link covers the whole page, so a click at the view's centre lands on it.
    const QString news = page(u("news.htm"), "<html><head><title>news</title></head><body style='margin:0'>"
                                             "<a href='board.htm' target='_blank' style='display:block;"
                                             "width:100vw;height:100vh'>board</a></body></html>");
    setSlot(1, 1, 1, news);
    WebPopups popups(*service);
    popups.scheduler().tick();
    frmNews *window = popups.newsWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(pumpUntil([&] { return window->browser->title() == u("news"); }, 20000));

    // Mouse events go to the view's focus proxy, the widget that draws the page.
    QWidget *surface = window->browser->focusProxy();
    ASSERT_TRUE(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
    ASSERT_TRUE(pumpUntil([&] { return !launcher.opened.isEmpty(); }, 20000));
    EXPECT_EQ(launcher.opened, QStringList{board});
    EXPECT_EQ(window->browser->url().toString(), news); // the news stays put
}

TEST_F(PageWindows, AboutShowsTheVersionAndThePageShippedInTheProgramFolder)
{
    // The page from the source tree's data folder, the same file the program folder ships.
    const QString shipped = QUrl::fromLocalFile(u(ZUVE_SOURCE_DIR "/data/about/about.htm")).toString();
    frmAbout about(shipped);
    QSignalSpy loaded(about.webAbout, &QWebEngineView::loadFinished);
    about.show();
    EXPECT_EQ(about.windowTitle(), u("关于青禾打字通"));
    EXPECT_EQ(about.versionLabel->text(), u("青禾打字通 10.1"));
    ASSERT_TRUE(loaded.wait(20000));
    // loadFinished carries whether the load succeeded.
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(about.webAbout->title(), u("关于青禾打字通"));
    // OK only hides the dialog; it is a stack object, so it is not deleted.
    QTest::mouseClick(about.okButton, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(PageWindows, ThePracticeWindowsItemsOpenThePagesAndTheSpeedBoxTheAdvert)
{
    shell::Session session;
    frmMain w(session, {&prompts, nullptr, nullptr, nullptr, &clock, service.get()});
    // Before attach, the about item is off.
    EXPECT_FALSE(w.aboutAction->isEnabled());
    WebPopups popups(*service);
    // attach enables the web items and binds the home page, toolbar 10 (navigation) and the speed
    // box to these popups.
    popups.attach(w);
    w.show();
    for (QAction *a : {w.aboutAction, w.homePageAction})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.toolbarItems[8]->isEnabled());
    EXPECT_TRUE(w.toolbarItems[10]->isEnabled());

    w.homePageAction->trigger();
    EXPECT_EQ(launcher.opened, QStringList{stub.base()});
    // box=1, so toolbar item 10 shows the navigation news window at its default 800 by 400.
    writeFile(u("show.cfg"), "[NAVI]\r\nbox=1\r\n");
    w.toolbarClick(10);
    ASSERT_TRUE(popups.newsWindow());
    EXPECT_EQ(popups.newsWindow()->size(), QSize(800, 400));

    // The speed box: the advert without its frame, the keys staying in the input box.
    w.activateWindow();
    // The window must be active first, so the checks after the click show the advert took neither
    // activation nor focus.
    ASSERT_TRUE(pumpUntil([&] { return w.isActiveWindow(); }));
    QTest::mouseClick(w.speedBox, Qt::LeftButton);
    frmAD *ad = popups.advertWindow();
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->isVisible());
    EXPECT_TRUE(ad->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(ad->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(w.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), w.inputBox);
    EXPECT_TRUE(ad->browser->url().isEmpty()); // no slot has fired
    EXPECT_EQ(ad->frameGeometry(), QRect(1024 - 300, 768 - 38 - 200, 300, 200));

    // Closing the practice window takes the popups with it.
    w.close();
    EXPECT_TRUE(pumpUntil([&] { return !popups.newsWindow() && !popups.advertWindow(); }));
}

} // namespace
