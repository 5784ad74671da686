// Zuve as a pupil meets it, through the same wiring main uses: the login
// window, the practice window, the record store and, in a LAN exam, the exam
// server on 127.0.0.1. Only the desktop (message boxes, clock, input methods)
// is faked.
#include "audio/fakeaudio.h"
#include "client/app/clientapp.h"
#include "client/shell/windows/frmLogin.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmProgress.h"
#include "client/shell/windows/frmScore.h"
#include "client/shell/windows/frmSettings.h"
#include "client/shell/windows/frmSplash.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"
#include "shell_ui/fixture.h"
#include "support/imecommit.h"

#include "client/shell/windows/InputBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableWidget>
#include <QTest>

namespace
{

using shelluitest::u;
using shelluitest::whenModal;

// No web service in these tests: nothing may reach whatever listens on the
// default address.
struct Offline : web::OnlineCheck {
    bool online() override { return false; }
};

struct OneLayout : shell::InputMethods {
    QList<shell::InputLayout> layouts() override { return {{QStringLiteral("keyboard-us"), QString()}}; }
    void activate(const QString &) override {}
};

class Client : public shelluitest::ProgramFolder
{
  protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        writeArticle(u("练习"), u("春眠不觉晓"));
        ClientApp::Desktop desktop;
        desktop.prompts = &prompts;
        desktop.clock = &clock;
        desktop.inputMethods = std::make_unique<OneLayout>();
        desktop.online = &offline;
        auto recorder = std::make_unique<audiotest::RecordingOutput>();
        sounds = recorder.get();
        desktop.audio = std::move(recorder);
        app = std::make_unique<ClientApp>(std::move(desktop));
        app->showLogin();
        ASSERT_NE(app->loginWindow(), nullptr);
    }
    void TearDown() override
    {
        app.reset();
        ProgramFolder::TearDown();
    }

    // Types, then stops the test with F8 and closes the result.
    void typeAndStop(frmMain &w, const QString &text)
    {
        w.engine().loadLocalArticle(u("练习.txt"));
        w.refresh();
        QTest::keyClick(w.inputBox, Qt::Key_F2);
        ASSERT_TRUE(w.clockTimer->isActive());
        commit(w.inputBox, text);
        whenModal<frmScore>([](frmScore *d) { d->accept(); });
        w.stopCommand();
    }

    // Logs in as candidate 考生甲 (A01) at the exam server on port.
    frmMain *lanLogin(quint16 port)
    {
        frmLogin &login = *app->loginWindow();
        login.modeClicked(1);
        login.serverIpBox->setText(QStringLiteral("127.0.0.1"));
        login.serverPortBox->setText(QString::number(port));
        login.admissionBox->setText(QStringLiteral("A01"));
        commit(login.candidateBox, u("考生甲"));
        login.lanOkButton->click();
        if (!pumpUntil([this] { return app->mainWindow() && app->mainWindow()->isVisible(); })) {
            ADD_FAILURE() << prompts.texts().join(u'|').toStdString();
            return nullptr;
        }
        return app->mainWindow();
    }

    FakePrompts prompts;
    FakeClock clock;
    Offline offline;
    audiotest::RecordingOutput *sounds = nullptr;
    std::unique_ptr<ClientApp> app;
};

TEST_F(Client, ALocalPupilsTestIsStoredUnderTheirName)
{
    frmLogin &login = *app->loginWindow();
    commit(login.nameBox, u("小明"));
    login.okButton->click();
    frmMain *w = app->mainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(app->session().currentUser, u("小明"));
    EXPECT_EQ(w->statusText(3), u("小明"));

    typeAndStop(*w, u("春眠不"));
    shell::RecordViewer viewer(u("小明"));
    ASSERT_TRUE(viewer.open());
    ASSERT_EQ(viewer.model()->rowCount(), 1);
    EXPECT_EQ(viewer.model()->index(0, 4).data().toString(), u("3")); // right
}

// The chosen piece plays while the pupil types, each key sounds, the end
// sound closes the test; the settings dialog's preview plays the main
// window's player and leaves the key sounds ready for the next test.
TEST_F(Client, APupilHearsTheMusicTheKeysAndTheEnd)
{
    shelluitest::writeFile(file(u("options.cfg")),
                           gbk::encode(u("[OPTION]\r\noptmusic=2\r\nmusic=曲.mid\r\noptsound=1\r\n"
                                         "cmbright=click.wav\r\ncmbwrong=wa.wav\r\n")));
    shelluitest::writeFile(file(u("music/曲.mid")), "MThd");
    frmLogin &login = *app->loginWindow();
    commit(login.nameBox, u("小明"));
    login.okButton->click();
    frmMain *w = app->mainWindow();
    ASSERT_NE(w, nullptr);

    sounds->log.clear();
    typeAndStop(*w, u("春x"));
    const QStringList heard = {
        u("music Open 曲.mid"), u("right Open click.wav"), u("wrong Open wa.wav"), u("music Play"),
        u("right Play"),        u("wrong Play"),           u("music Close"),       u("end Play")};
    qsizetype at = 0;
    for (const QString &h : heard) {
        const qsizetype next = sounds->log.indexOf(h, at);
        EXPECT_GE(next, at) << h.toStdString() << " in " << sounds->log.join(u'|').toStdString();
        at = std::max(at, next);
    }
    EXPECT_EQ(w->charCountBox->toolTip(), QDir::toNativeSeparators(file(u("music/曲.mid"))));
    EXPECT_FALSE(w->soundNotice->isVisible());

    sounds->log.clear();
    whenModal<frmSettings>([](frmSettings *d) {
        d->tabs->setCurrentIndex(3);
        d->playRightButton->click();
        d->close();
    });
    emit w->settingsAction->triggered();
    EXPECT_TRUE(sounds->log.contains(u("right Play"))) << sounds->log.join(u'|').toStdString();
    EXPECT_EQ(sounds->log.mid(sounds->log.size() - 2),
              (QStringList{u("right Open click.wav"), u("wrong Open wa.wav")}));

    // A file that cannot play is said once, in the status bar.
    sounds->broken = {u("wa.wav")};
    w->engine().loadLocalArticle(u("练习.txt"));
    QTRY_VERIFY(!app->sounds().openPending());
    EXPECT_TRUE(w->soundNotice->isVisible());
    EXPECT_EQ(w->soundNotice->text(), u("有声音文件无法播放"));
    EXPECT_EQ(w->soundNotice->toolTip(), u("wa.wav 已损坏"));
}

// A mistake of a stored test shows in 我的进步, and one click there loads a
// practice article of shipped sentences that hold it.
TEST_F(Client, AMistakeIsPractisedFromTheProgressWindow)
{
    writeArticle(u("春晓"), u("《春晓》\r\n春眠不觉晓，处处闻啼鸟。\r\n夜来风雨声，花落知多少。\r\n"));
    frmLogin &login = *app->loginWindow();
    commit(login.nameBox, u("小明"));
    login.okButton->click();
    frmMain *w = app->mainWindow();
    ASSERT_NE(w, nullptr);
    typeAndStop(*w, u("春眠不觉小"));

    QStringList weak;
    whenModal<frmProgress>([&weak](frmProgress *d) {
        for (int r = 0; r < d->weakTable->rowCount(); ++r)
            weak.append(d->weakTable->item(r, 0)->text());
        d->practiceButton->click();
    });
    ASSERT_TRUE(w->progressAction->isEnabled());
    w->progressAction->trigger();
    EXPECT_EQ(weak, QStringList{u("晓")});
    ASSERT_TRUE(pumpUntil([w] { return w->statusText(4) == u("错字练习"); }))
        << prompts.texts().join(u'|').toStdString();
    EXPECT_EQ(w->engine().standardText().chopped(5), u("春眠不觉晓，处处闻啼鸟。").repeated(25));

    // Its test is stored like any other.
    QTest::keyClick(w->inputBox, Qt::Key_F2);
    ASSERT_TRUE(w->clockTimer->isActive());
    commit(w->inputBox, u("春眠不觉晓"));
    whenModal<frmScore>([](frmScore *d) { d->accept(); });
    w->stopCommand();
    shell::RecordViewer viewer(u("小明"));
    ASSERT_TRUE(viewer.open());
    ASSERT_EQ(viewer.model()->rowCount(), 2);
    EXPECT_EQ(viewer.model()->index(1, 7).data().toString(), u("错字练习"));
}

// The result goes to the exam server from the connection the candidate logged
// in on, is stored locally too, and the goodbye follows it when the window closes.
TEST_F(Client, ALanCandidatesResultReachesTheServerAndTheRecordStore)
{
    ScoreTable table;
    PaperConfig paper;
    ExamService service(&table, &paper);
    QString error;
    ASSERT_TRUE(service.start(0, &error)) << error.toStdString();

    frmMain *main = lanLogin(service.serverPort());
    ASSERT_NE(main, nullptr);
    frmMain &w = *main;
    EXPECT_TRUE(app->session().lanExamMode);
    EXPECT_EQ(w.statusText(2), QStringLiteral("A01"));
    ASSERT_EQ(table.candidateCount(), 1);

    typeAndStop(w, u("春眠"));
    ASSERT_TRUE(pumpUntil([&] { return table.cell(0, ScoreTable::Right) == QStringLiteral("2"); }))
        << table.cell(0, ScoreTable::Right).toStdString();
    shell::RecordViewer viewer(u("考生甲"));
    ASSERT_TRUE(viewer.open());
    EXPECT_EQ(viewer.model()->rowCount(), 1);

    EXPECT_TRUE(w.close());
    EXPECT_TRUE(pumpUntil([&] { return table.cell(0, ScoreTable::Status) == u("离线"); }))
        << table.cell(0, ScoreTable::Status).toStdString();
}

// The server goes away mid-exam: the result waits for the reconnect, and a
// window closed before it came back says the result was not sent after all.
TEST_F(Client, AResultQueuedAtCloseIsReportedNotSent)
{
    ScoreTable table;
    PaperConfig paper;
    auto service = std::make_unique<ExamService>(&table, &paper);
    QString error;
    ASSERT_TRUE(service->start(0, &error)) << error.toStdString();
    frmMain *main = lanLogin(service->serverPort());
    ASSERT_NE(main, nullptr);
    service.reset();
    ASSERT_TRUE(pumpUntil([&] { return app->exam().reconnecting(); }));

    typeAndStop(*main, u("春眠"));
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown.last().text.startsWith(u("与服务端的连接中断，成绩已暂存在本机")))
        << prompts.shown.last().text.toStdString();
    EXPECT_EQ(app->exam().pendingScores(), 1);

    EXPECT_TRUE(main->close());
    EXPECT_TRUE(prompts.shown.last().text.startsWith(
        u("与服务端的连接中断，成绩未能上传到服务端。\r\n暂存的1次成绩没有上传，本机的成绩记录已保存。")))
        << prompts.shown.last().text.toStdString();
    EXPECT_FALSE(app->exam().reconnecting());
}

// The teacher forbids pausing before the paper is ready: the server's "not
// ready yet" carries the words, and they hold for the article in hand.
TEST_F(Client, AnUnpreparedPapersRestrictionsHoldAtOnce)
{
    ScoreTable table;
    PaperConfig paper;
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        paper.words[size_t(f)] = PaperConfig::uncheckedWord(PaperConfig::Flag(f));
    ExamService service(&table, &paper);
    QString error;
    ASSERT_TRUE(service.start(0, &error)) << error.toStdString();
    frmMain *w = lanLogin(service.serverPort());
    ASSERT_NE(w, nullptr);

    paper.words[PaperConfig::Pause] = PaperConfig::checkedWord(PaperConfig::Pause);
    w->toolbarClick(6);
    ASSERT_TRUE(pumpUntil([this] { return prompts.texts().contains(u("服务端还没有准备好，请稍候！")); }));

    w->engine().loadLocalArticle(u("练习.txt"));
    w->refresh();
    QTest::keyClick(w->inputBox, Qt::Key_F2);
    ASSERT_TRUE(w->clockTimer->isActive());
    QTest::keyClick(w->inputBox, Qt::Key_F2); // pause: refused
    EXPECT_FALSE(w->engine().paused());
    EXPECT_TRUE(w->clockTimer->isActive());
}

class Start : public shelluitest::ProgramFolder
{
  protected:
    FakeClock clock;
};

// A damaged Zuve.db at start-up, with the real message boxes: the splash has
// gone before the message says so, and the message stands in the middle of
// the screen.
TEST_F(Start, DamagedDatabaseIsReportedWithTheSplashGone)
{
    shelluitest::writeFile(file(QStringLiteral("Zuve.db")), QByteArray(4096, 'x'));
    ClientApp::Desktop desktop;
    desktop.clock = &clock;
    desktop.inputMethods = std::make_unique<OneLayout>();
    desktop.audio = std::make_unique<audiotest::RecordingOutput>();
    ClientApp app(std::move(desktop));
    app.start();
    QPointer<frmSplash> splash;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<frmSplash *>(top); s && s->isVisible())
            splash = s;
    ASSERT_TRUE(splash);

    QString text;
    bool splashShown = true;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        pumpFor(50);
        text = box->text();
        splashShown = splash && splash->isVisible();
        shelluitest::expectCentred(box);
        box->accept();
    });
    splash->tick(); // the first tick opens the login window
    EXPECT_FALSE(splashShown);
    EXPECT_TRUE(text.contains(u("数据库Veda.db被移走或损坏，无法使用记录功能！"))) << text.toStdString();
    ASSERT_NE(app.loginWindow(), nullptr);
    EXPECT_FALSE(app.loginWindow()->loadedDatabase());
}

// From the first paper on the run belongs to its admission number: a login
// window opened later shows that number and does not let it be changed.
TEST_F(Client, APaperLocksTheAdmissionNumberOfLaterLoginWindows)
{
    ScoreTable table;
    PaperConfig paper;
    PaperConfig::DialogState setup;
    setup.paper = u("春眠不觉晓，处处闻啼鸟。");
    setup.time = QStringLiteral("3");
    paper.confirm(setup);
    ExamService service(&table, &paper);
    QString error;
    ASSERT_TRUE(service.start(0, &error)) << error.toStdString();
    frmMain *w = lanLogin(service.serverPort());
    ASSERT_NE(w, nullptr);

    // The login window of 用户管理, with B02 typed over its admission box:
    // what the box holds then, and whether it is locked.
    const auto relogin = [w] {
        std::pair<QString, bool> seen;
        whenModal<frmLogin>([&seen](frmLogin *again) {
            again->modeClicked(1);
            again->admissionBox->selectAll();
            QTest::keyClicks(again->admissionBox, QStringLiteral("B02"));
            seen = {again->admissionBox->text(), again->admissionBox->isReadOnly()};
            again->reject();
        });
        w->userCommand();
        return seen;
    };
    EXPECT_EQ(relogin(), std::pair(QStringLiteral("B02"), false)) << "no paper yet";

    w->toolbarClick(6); // 内网领卷
    ASSERT_TRUE(pumpUntil([w] { return w->engine().testKind() == u("试卷"); }));
    EXPECT_EQ(app->session().lockedAdmission, QStringLiteral("A01"));
    EXPECT_EQ(relogin(), std::pair(QStringLiteral("A01"), true));
}

} // namespace
