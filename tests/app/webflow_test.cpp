// A pupil's way through the Internet features, through the same wiring main
// uses, against a web service on 127.0.0.1: the start-up step, the Internet
// list, an Internet article typed to the end, the ranking and the update
// offer. The browser and the message boxes are faked.
#include "client/app/clientapp.h"
#include "client/shell/windows/frmFile.h"
#include "client/shell/windows/frmLogin.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmName.h"
#include "client/shell/windows/frmScore.h"
#include "client/web/windows/frmUpdate.h"
#include "common/ini.h"
#include "common/numtext.h"
#include "common/rankrecord.h"
#include "shell_ui/fixture.h"
#include "support/httpstub.h"
#include "support/imecommit.h"
#include "web/webfixture.h"

#include "client/shell/windows/ClickLabel.h"
#include "client/shell/windows/InputBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTest>
#include <QTreeWidget>

namespace
{

using shelluitest::u;
using shelluitest::whenModal;

// Offers exactly one keyboard layout and ignores activation, so the app under test never switches
// the input method.
struct OneLayout : shell::InputMethods {
    QList<shell::InputLayout> layouts() override { return {{QStringLiteral("keyboard-us"), QString()}}; }
    void activate(const QString &) override {}
};

// Wraps bytes as a stub reply that sets only the body; every other reply field keeps its default.
HttpStubReply body(const QByteArray &bytes)
{
    HttpStubReply r;
    r.body = bytes;
    return r;
}

class WebFlow : public shelluitest::ProgramFolder
{
  protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        const QByteArray base = stub.base().toUtf8();
        writeBytes(u("options.cfg"), "[WEB]\r\nbase=" + base + "\r\n");
        // The local version total is 12 while typeupt.asp answers 13; that gap is what lets the
        // update check find a newer version.
        writeBytes(u("typever.cfg"), "[VERSION]\r\ntotal=12\r\n");
        // An updater file that exists and that its owner can run, so the update offer can be
        // reached; the test later asserts that it is never started.
        writeBytes(u("updater"), "#!/bin/sh\n");
        QFile::setPermissions(programfolder::file(u("updater")), QFile::ReadOwner | QFile::ExeOwner);
        // The reply carries two addresses split by "|"; the test expects the second one, base +
        // "/d", to become the data address that the /d routes below depend on.
        stub.route("/soft/veda/site.htm", body(base + "|" + base + "/d"));
        // Names the /ip route as the url under [IP2CITY]; the location sent with the ranking is
        // read from that route's reply.
        stub.route("/d/soft/veda/show.asp", body("[IP2CITY]\r\nurl=" + base + "/ip\r\n"));
        // "秋天", 1 minute, and a test-only entry that stays hidden.
        stub.route("/d/soft/veda/netlist.asp",
                   body("[FILE1]\r\ntitle=\xc7\xef\xcc\xec\r\ntimelen=1\r\nfileid=A7\r\n"
                        "date=2026-12-01\r\naddr=/a/7.txt\r\n"
                        "[FILE2]\r\ntitle=hidden\r\ntestonly=1\r\n"));
        // The article body is served at the data address joined with the list entry's addr.
        stub.route("/d/a/7.txt", body("xy\xc7\xef\xcc\xec"));
        stub.route("/ip", body("<center>IP\xa3\xba"
                               "127.0.0.1\xa3\xba\xb1\xb1\xbe\xa9</center>"));
        stub.route("/d/soft/veda/typeupt.asp", body("[VERSION]\r\ntotal=13\r\n"));

        // Desktop holds pointers to the fixture members and takes ownership of the input methods;
        // the members outlive app, because TearDown resets app first.
        ClientApp::Desktop desktop;
        desktop.prompts = &prompts;
        desktop.clock = &clock;
        desktop.inputMethods = std::make_unique<OneLayout>();
        desktop.launcher = &launcher;
        desktop.machine = &machine;
        app = std::make_unique<ClientApp>(std::move(desktop));
        app->showLogin();
    }
    void TearDown() override
    {
        // The app is destroyed before the program folder is torn down, so its windows and files
        // are released while the folder still exists.
        app.reset();
        ProgramFolder::TearDown();
    }
    // An ASSERT failure here returns only from this helper, so SetUp carries on after a failed
    // write.
    void writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile f(programfolder::file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    HttpStub stub;
    FakePrompts prompts;
    FakeClock clock;
    webtest::FakeLauncher launcher;
    webtest::FakeMachine machine;
    std::unique_ptr<ClientApp> app;
};

TEST_F(WebFlow, InternetArticleTypedToTheEndIsRankedAndAnUpdateIsOffered)
{
    frmLogin &login = *app->loginWindow();
    commit(login.nameBox, u("用户一"));
    login.okButton->click();
    frmMain *main = app->mainWindow();
    ASSERT_NE(main, nullptr);
    frmMain &w = *main;
    EXPECT_TRUE(w.submitRankAction->isEnabled());
    EXPECT_TRUE(w.toolbarItems[7]->isEnabled());
    EXPECT_TRUE(w.toolbarItems[9]->isEnabled());

    // The start-up step, 200 ms after the window: data address /d.
    ASSERT_TRUE(pumpUntil([&] { return stub.hits("/d/soft/veda/vcount.asp") == 1; }));
    EXPECT_EQ(app->web().service().sites().dataBase(), stub.base() + u("/d"));

    // The Internet list, and its first article.
    QStringList rows;
    // The handler must be registered before chooseArticleCommand, because that call blocks inside
    // the dialog's modal loop.
    whenModal<frmFile>([&rows](frmFile *f) {
        // The second source option switches to the Internet list; each row is recorded as
        // title|minutes, and the testonly entry must not appear.
        f->sourceOptions[1]->click();
        for (int i = 0; i < f->netList->topLevelItemCount(); ++i)
            rows << f->netList->topLevelItem(i)->text(0) + u("|") + f->netList->topLevelItem(i)->text(1);
        if (f->netList->topLevelItemCount() > 0)
            f->netList->topLevelItem(0)->setSelected(true);
        f->okButton->click();
    });
    w.chooseArticleCommand();
    EXPECT_EQ(rows, QStringList{u("秋天| 1")});
    // The download is asynchronous, so the text is polled; on failure the message prints the text
    // actually loaded.
    ASSERT_TRUE(pumpUntil([&] { return w.engine().standardText() == u("秋天全文结束。"); }))
        << w.engine().standardText().toStdString();
    EXPECT_EQ(w.statusText(4), u("(网)秋天"));
    // The minutes come from the entry's timelen of 1, and the time cannot be set by hand for an
    // Internet article.
    EXPECT_EQ(w.minuteBox->text(), u("1"));
    EXPECT_FALSE(w.setTimeAction->isEnabled());

    // Typed to the end: the result dialog hints at the ranking.
    QTest::keyClick(w.inputBox, Qt::Key_F2);
    commit(w.inputBox, u("秋天全文结束"));
    // Twenty ticks make up the elapsed time that the ranking record later shows as 0分20秒.
    for (int i = 0; i < 20; ++i)
        w.engine().clockTick();
    QString hint;
    // Registered before the last character is typed, because that character completes the article
    // and opens the score dialog.
    whenModal<frmScore>([&hint](frmScore *d) {
        hint = d->findChild<QLabel *>(u("lblRank"))->text();
        d->accept();
    });
    commit(w.inputBox, u("。"));
    ASSERT_TRUE(pumpUntil([&] { return !hint.isEmpty(); }));
    EXPECT_EQ(hint, u("点击“排名”按钮，看看你在全国排第几名？"));

    // The default user names themselves; the test is stored under the name.
    whenModal<frmName>([](frmName *d) {
        commit(d->nameBox, u("小红"));
        d->okButton->click();
    });
    // The submission opens exactly one address in the fake launcher, with the encoded record
    // following rankstr=.
    w.submitRankAction->trigger();
    ASSERT_EQ(launcher.opened.size(), 1);
    const QString prefix = stub.base() + u("/d/rank.asp?rankstr=");
    ASSERT_TRUE(launcher.opened[0].startsWith(prefix)) << launcher.opened[0].toStdString();
    const rank::DecodedRecord sent = rank::decode(launcher.opened[0].mid(prefix.size()));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(sent.record.userName, u("小红"));
    EXPECT_EQ(sent.record.fileId, u("A7"));
    EXPECT_EQ(sent.record.location, u("北京"));
    // The right count is compared with the box text after trimming its padding.
    EXPECT_EQ(sent.record.rightCount, w.rightCountBox->text().trimmed());
    EXPECT_EQ(sent.record.score, numtext::singleText(w.engine().scoreValue()));
    EXPECT_EQ(sent.record.elapsed, u("0分20秒"));
    EXPECT_EQ(sent.record.accuracy, u("100%"));
    EXPECT_EQ(w.statusText(3), u("小红"));
    // The stored records for the name must hold exactly this one test.
    shell::RecordViewer viewer(u("小红"));
    ASSERT_TRUE(viewer.open());
    EXPECT_EQ(viewer.model()->rowCount(), 1);

    w.rankListAction->trigger();
    EXPECT_EQ(launcher.opened.last(), stub.base() + u("/rank.asp"));

    // 检查升级, declined; then the offer at close, put off for 7 days.
    prompts.yesNo = {false};
    w.checkUpdateAction->trigger();
    EXPECT_EQ(prompts.asked(), QStringList{u("发现新版本，关闭打字通并查看详情？")});
    // At close the update offer appears; ticking remind and choosing later lets the close go ahead
    // and stores today's date as UPDATE/date.
    whenModal<frmUpdate>([](frmUpdate *d) {
        d->remindBox->setChecked(true);
        d->laterButton->click();
    });
    EXPECT_TRUE(w.close());
    EXPECT_EQ(ReadIniText(u("UPDATE"), u("date"), u("options.cfg")),
              clock.at.date().toString(u("yyyy-MM-dd")));
    EXPECT_TRUE(launcher.started.isEmpty());
    // Every message shown, in order: the test-time notice at load, then the update question.
    EXPECT_EQ(prompts.texts(), (QStringList{u("您的测试时间是1分钟。按Enter键开始测试。"),
                                            u("发现新版本，关闭打字通并查看详情？")}));
}

} // namespace
