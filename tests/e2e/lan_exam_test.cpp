// One exam from the teacher's paper to the ranked table: the server core,
// candidates' exam client cores and practice engines, real sockets.
#include "client/engine/practiceengine.h"
#include "client/lan/core/examclient.h"
#include "client/lan/core/examlogin.h"
#include "client/lan/core/examscoresender.h"
#include "common/programfolder.h"
#include "engine/fakeports.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{

using engine::PracticeEngine;

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A candidate's machine: the engine's desktop is faked, except that its
// SCORE goes over the candidate's real exam connection.
struct Candidate : enginetest::FakeDesktop {
    enum class Login { LoggedIn, GaveUp };

    ExamClient client;
    ExamScoreSender toServer{client}; // as Zuve sends its results
    ExamLogin examLogin{client};
    std::unique_ptr<PracticeEngine> eng;
    // Papers delivered by the server, in arrival order. fetchPaper counts this list together with
    // notReady to tell that a reply came.
    QList<lanmsg::Paper> papers;
    QStringList notReady;
    // Empty while a login is under way. login() resets it and waits for either signal to fill it.
    std::optional<Login> loginOutcome;
    QString gaveUpMessage;

    Candidate()
    {
        eng = std::make_unique<PracticeEngine>(ports());
        engine::PracticeOptions opts;
        opts.notesum = 21;
        opts.checkcode = 1; // as shipped: the code hint is on unless the paper says NOCHECKCODE
        eng->applyOptions(opts);
        client.setLanMode(true);
        // A delivered paper is loaded into the engine at once. A not-ready reply still hands its
        // restriction words to the engine, so they take effect without a text.
        QObject::connect(&client, &ExamClient::paperArrived, [this](const lanmsg::Paper &p) {
            papers << p;
            eng->loadExamPaper(p);
        });
        QObject::connect(&client, &ExamClient::paperNotPrepared,
                         [this](const QString &m, const lanmsg::PaperWords &words) {
                             notReady << m;
                             eng->takePaperWords(words);
                         });
        QObject::connect(&examLogin, &ExamLogin::loggedIn, [this](const ExamLogin::Result &r) {
            eng->setLanExam(true, r.admission, r.name);
            loginOutcome = Login::LoggedIn;
        });
        QObject::connect(&examLogin, &ExamLogin::gaveUp, [this](const QString &m) {
            gaveUpMessage = m;
            loginOutcome = Login::GaveUp;
        });
    }
    // The built message is recorded before delivery, so sent shows the score even when the socket
    // cannot carry it. The sender's outcome goes straight back to the engine, which chooses its
    // message from it.
    Delivery sendScore(const lanmsg::Score &score, QString *error) override
    {
        sent << lanmsg::build(score);
        log << QStringLiteral("send");
        return toServer.sendScore(score, error);
    }
    // Logs in as the login window does, with a tick on every turn of the
    // event loop instead of waiting 100 ms for each.
    Login login(quint16 port, const char *id, const char *name)
    {
        loginOutcome.reset();
        // A login that fails to start is reported as giving up at once, without pumping the event
        // loop.
        if (!examLogin.start("127.0.0.1", QString::number(port), u(id), u(name)).started)
            return Login::GaveUp;
        // tick() is driven here on each turn of the loop. If pumpUntil returns without either
        // signal having fired, value_or reports giving up.
        pumpUntil([&] {
            examLogin.tick();
            return loginOutcome.has_value();
        });
        return loginOutcome.value_or(Login::GaveUp);
    }
    bool fetchPaper()
    {
        // Taking the count before the request lets a second paper in the same connection be told
        // apart from the first. Success needs both the request sent and a paper or not-ready reply
        // arriving.
        const qsizetype before = papers.size() + notReady.size();
        QString message;
        return client.requirePaper(&message) &&
               pumpUntil([&] { return papers.size() + notReady.size() > before; });
    }
};

class LanExam : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    ScoreTable table;
    PaperConfig paper;
    std::unique_ptr<ExamService> service;

    void SetUp() override
    {
        // The program folder points at the temporary directory, with a Files folder inside it, so
        // nothing outside the directory is read or written. Starting on port 0 lets the system
        // pick a free port, which port() reads back.
        programfolder::setPath(dir.path());
        QDir(dir.path()).mkpath("Files");
        PaperConfig::DialogState d;
        d.paper = u("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。");
        // Three minutes, which the candidate's engine must report as its time limit once the paper
        // arrives.
        d.time = "3";
        paper.confirm(d); // every box unchecked: NOLOCK, NOSEL, ALLOWPAUSE, FROMSTART, ...
        service = std::make_unique<ExamService>(&table, &paper);
        QString error;
        ASSERT_TRUE(service->start(0, &error)) << error.toStdString();
    }
    void TearDown() override { programfolder::clearOverride(); }
    quint16 port() const { return service->serverPort(); }
    // Writes the flag's checked or unchecked word straight into the paper the service serves, so
    // the next paper fetched carries it.
    void setFlag(PaperConfig::Flag f, bool on)
    {
        paper.words[f] = on ? PaperConfig::checkedWord(f) : PaperConfig::uncheckedWord(f);
    }
};

TEST_F(LanExam, PaperTypedToTheEndReachesTheTableWithTheClientsFigures)
{
    Candidate c;
    ASSERT_EQ(c.login(port(), "A01", "考生甲"), Candidate::Login::LoggedIn);
    ASSERT_TRUE(c.fetchPaper());
    EXPECT_EQ(c.eng->testKind(), u("试卷"));
    EXPECT_EQ(c.eng->timeLimit(), 3);
    EXPECT_EQ(c.eng->standardText(), paper.text + u("全文结束。"));

    c.eng->begin();
    // Thirty one-second ticks before typing give the result an elapsed time that is not zero.
    for (int i = 0; i < 30; ++i)
        c.eng->clockTick();
    // Two wrong characters among the rest, then everything to the end marker.
    QString typed = c.eng->standardText();
    // Indexes 2 and 5 fall inside the paper text, so exactly two characters are wrong, as the
    // Wrong column checks. The rest, end marker included, completes the test in this one commit.
    typed[2] = u'错';
    typed[5] = u'误';
    c.eng->commitText(typed);
    ASSERT_FALSE(c.eng->clockRunning()); // completed
    ASSERT_EQ(c.sent.size(), 1);
    // Row 0 is already there from the login. The wait watches its Source cell, which is filled in
    // when the score arrives.
    ASSERT_TRUE(pumpUntil([&] { return table.row(0)[ScoreTable::Source] == u("试卷"); }));
    const auto &row = table.row(0);
    const auto &d = c.eng->display();
    EXPECT_EQ(row[ScoreTable::Admission], "A01");
    EXPECT_EQ(row[ScoreTable::Name], u("考生甲"));
    // The display pads its counts with spaces, hence the trimming. The table's score lacks the
    // unit that the display appends.
    EXPECT_EQ(row[ScoreTable::Elapsed], d.txtRealTime);
    EXPECT_EQ(row[ScoreTable::Right], d.txtRight.trimmed());
    EXPECT_EQ(row[ScoreTable::Wrong], d.txtWrong.trimmed());
    EXPECT_EQ(row[ScoreTable::Accuracy], d.txtRate.trimmed());
    EXPECT_EQ(row[ScoreTable::Wrong], "2");
    EXPECT_EQ(row[ScoreTable::Speed], QString::number(c.eng->speed()));
    EXPECT_EQ(row[ScoreTable::Score] + u("分"), d.txtScore);
    EXPECT_EQ(c.records.size(), 1);

    // A second paper in the same connection, then goodbye.
    ASSERT_TRUE(c.fetchPaper());
    EXPECT_EQ(c.papers.size(), 2);
    QString error;
    // Goodbye turns the row offline and leaves nobody counted online.
    ASSERT_TRUE(c.client.goodbye(&error));
    ASSERT_TRUE(pumpUntil([&] { return table.row(0)[ScoreTable::Status] == u("离线"); }));
    EXPECT_EQ(service->onlineCount(), 0);
}

TEST_F(LanExam, EachRestrictionWordTakesEffectInTheEngine)
{
    const struct {
        PaperConfig::Flag flag;
        const char *name;
    } flags[] = {{PaperConfig::Lock, "LOCK"},
                 {PaperConfig::Pause, "NOPAUSE"},
                 {PaperConfig::FileStart, "FROMRAND"},
                 {PaperConfig::BackSpace, "NOBACKSPACE"},
                 {PaperConfig::CheckCode, "NOCHECKCODE"}};
    for (const auto &f : flags) {
        SCOPED_TRACE(f.name);
        // Every flag is reset before one is set, so each pass tests a single restriction. A new
        // Candidate for each pass starts from a fresh engine and login.
        for (int i = 0; i < PaperConfig::FlagCount; ++i)
            setFlag(PaperConfig::Flag(i), false);
        setFlag(f.flag, true);
        Candidate c;
        // A random value queued for the FROMRAND pass, whose random start must shorten the text.
        c.clock.randoms = {0.5};
        ASSERT_EQ(c.login(port(), "B02", "乙"), Candidate::Login::LoggedIn);
        ASSERT_TRUE(c.fetchPaper());
        const auto &ctl = c.eng->controls();
        const bool lock = f.flag == PaperConfig::Lock;
        EXPECT_EQ(ctl.mnfileselect, !lock);
        EXPECT_EQ(ctl.mntime, !lock);
        EXPECT_EQ(ctl.toolbar[0], !lock);

        // The paper text plus the five-character end marker.
        const qsizetype full = paper.text.size() + 5;
        EXPECT_EQ(c.eng->standardText().size() < full, f.flag == PaperConfig::FileStart);
        EXPECT_TRUE(c.eng->standardText().endsWith(u("全文结束。")));

        c.eng->begin();
        // One character typed, then Backspace. The box keeps the character only under NOBACKSPACE.
        c.eng->commitText(c.eng->standardText().left(1));
        c.eng->keyPress(QChar(u'\b'));
        EXPECT_EQ(c.eng->inputText().size(), f.flag == PaperConfig::BackSpace ? 1 : 0);

        c.eng->keyUp(123); // F12
        EXPECT_EQ(c.eng->display().hintVisible, f.flag != PaperConfig::CheckCode);

        // The second Begin asks for a pause, which NOPAUSE refuses.
        c.eng->begin(); // pause
        EXPECT_EQ(c.eng->paused(), f.flag != PaperConfig::Pause);
        QString error;
        // Each pass ends its connection before the loop moves on to the next candidate.
        c.client.goodbye(&error);
    }
}

TEST_F(LanExam, NoPaperPreparedAndGivingUpWithoutAServer)
{
    // With no paper text the server answers the request with its not-ready message instead of a
    // paper.
    paper.text.clear();
    Candidate c;
    ASSERT_EQ(c.login(port(), "C03", "丙"), Candidate::Login::LoggedIn);
    ASSERT_TRUE(c.fetchPaper());
    EXPECT_EQ(c.notReady, QStringList{u("服务端还没有准备好，请稍候！")});
    EXPECT_TRUE(c.papers.isEmpty());

    // Listening on port 0 and closing again yields a port with nothing behind it. The second login
    // must therefore give up, and its message must name that port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 dead = probe.serverPort();
    probe.close();
    Candidate lost;
    EXPECT_EQ(lost.login(dead, "D04", "丁"), Candidate::Login::GaveUp);
    EXPECT_TRUE(lost.gaveUpMessage.contains(QString::number(dead)));
}

TEST_F(LanExam, ServerRestartedMidExamLosesNoResult)
{
    Candidate c;
    ASSERT_EQ(c.login(port(), "E05", "戊"), Candidate::Login::LoggedIn);
    ASSERT_TRUE(c.fetchPaper());
    c.eng->begin();
    c.eng->clockTick();
    c.eng->commitText(c.eng->standardText().left(4));
    const quint16 samePort = service->serverPort();
    // Stopping the service marks the candidate disconnected in the table. The test waits until the
    // client sees its socket closed before ending the test, so the score is queued and not sent.
    service->stop();
    EXPECT_EQ(table.row(0)[ScoreTable::Status], u("断线"));
    ASSERT_TRUE(pumpUntil([&] { return c.client.socket().state() == QAbstractSocket::UnconnectedState; }));
    c.eng->stop();
    ASSERT_FALSE(c.messages.isEmpty());
    EXPECT_TRUE(c.messages.last().text.startsWith(u("与服务端的连接中断，成绩已暂存在本机")));
    EXPECT_EQ(c.results.size(), 1); // the result is still shown
    EXPECT_EQ(c.records.size(), 1); // and stored

    // The teacher starts the server again: the candidate is back and the result arrives.
    ScoreTable again;
    ExamService restarted(&again, &paper);
    QString error;
    ASSERT_TRUE(restarted.start(samePort, &error)) << error.toStdString();
    c.client.reconnectTick();
    ASSERT_TRUE(pumpUntil([&] { return again.count() == 1 && !again.row(0)[ScoreTable::Score].isEmpty(); }));
    EXPECT_EQ(again.row(0)[ScoreTable::Name], u("戊"));
    EXPECT_EQ(c.client.pendingScores(), 0);
    EXPECT_TRUE(c.client.goodbye(&error));
}

TEST_F(LanExam, ManyCandidatesAtOnceAreRankedByScore)
{
    std::vector<std::unique_ptr<Candidate>> cs;
    for (int i = 0; i < 20; ++i) {
        cs.push_back(std::make_unique<Candidate>());
        // Candidate ids S0 to S19, all logged in before any paper is fetched.
        ASSERT_EQ(cs.back()->login(port(), qPrintable(QStringLiteral("S%1").arg(i)), "生"),
                  Candidate::Login::LoggedIn);
    }
    for (auto &c : cs)
        ASSERT_TRUE(c->fetchPaper());
    for (size_t i = 0; i < cs.size(); ++i) {
        auto &e = *cs[i]->eng;
        e.begin();
        e.commitText(e.standardText().left(qsizetype(i % 10) + 1)); // i % 10 + 1 right characters in a minute
        for (int t = 0; t < 60; ++t)
            e.clockTick();
        e.stop();
    }
    ASSERT_TRUE(pumpUntil([&] {
        int results = 0;
        for (int r = 0; r < table.count(); ++r)
            results += table.row(r)[ScoreTable::Source].isEmpty() ? 0 : 1;
        return results == 20;
    }));
    table.sortNumerically(ScoreTable::Score, true);
    // Candidates 9 and 19 both type ten characters and share the top score. Tied rows get the same
    // rank and the next rank is skipped, so the third row shows 3.
    EXPECT_EQ(table.cell(0, ScoreTable::Score), "10");
    EXPECT_EQ(table.cell(0, ScoreTable::Rank), "1");
    EXPECT_EQ(table.cell(1, ScoreTable::Rank), "1");
    EXPECT_EQ(table.cell(2, ScoreTable::Rank), "3");
    EXPECT_EQ(table.candidateCount(), 20);
}

} // namespace
