// The exam client core against the real server core (and against a scripted
// server for awkward chunking), over real sockets on 127.0.0.1.
#include "client/lan/core/examclient.h"
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ExamClientInput, FiltersAndConfirmChecks)
{
    EXPECT_EQ(ExamClient::filterAdmission(u("A-01 考生")), "A01");
    EXPECT_EQ(ExamClient::filterAdmission(QString(30, u'7')), QString(18, u'7'));
    EXPECT_EQ(ExamClient::filterName(u("张/三:*?\"<>|'@#丰")), u("张三丰"));
    EXPECT_EQ(ExamClient::filterName(QString(20, u'王')).size(), 12);
    EXPECT_EQ(ExamClient::withoutBlanks(u(" 张 三　")), u("张三"));

    const struct {
        const char *ip, *port, *id, *name, *message, *title;
    } cases[] = {
        {"", "5000", "A1", "甲", "服务端IP和端口配置不正确！", ""},
        {"127.0.0.1", "0", "A1", "甲", "服务端IP和端口配置不正确！", ""},
        {"127.0.0.1", "abc", "A1", "甲", "服务端IP和端口配置不正确！", ""},
        {"127.0.0.1", "5000", "  ", "甲", "请输入准考证号!", "错误"},
        {"127.0.0.1", "5000", "A1", " ", "请输入考生姓名!", "错误"},
    };
    for (const auto &c : cases) {
        ExamClient client;
        const auto r = client.confirm(u(c.ip), u(c.port), u(c.id), u(c.name));
        EXPECT_FALSE(r.started) << c.message;
        EXPECT_EQ(r.message, u(c.message));
        EXPECT_EQ(r.title, u(c.title));
    }
}

class Exam : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    ScoreTable table;
    PaperConfig paper;
    std::unique_ptr<ExamService> service;
    ExamClient client;
    QStringList ensured;

    void SetUp() override
    {
        programfolder::setPath(dir.path());
        paper.words = {"LOCK", "NOSEL", "NOPAUSE", "FROMRAND", "NOBACKSPACE", "NOCHECKCODE", "NOMULTI"};
        paper.minutes = 5;
        service = std::make_unique<ExamService>(&table, &paper);
        QString error;
        ASSERT_TRUE(service->start(0, &error));
        client.setLanMode(true);
        client.setEnsureUser([this](const QString &n) { ensured << n; });
    }
    void TearDown() override { programfolder::clearOverride(); }

    void login(const char *id = "A 01", const char *name = "考生 甲")
    {
        const auto r = client.confirm("127.0.0.1", QString::number(service->serverPort()), u(id), u(name));
        ASSERT_TRUE(r.started) << r.message.toStdString();
        ExamClient::TickResult t = ExamClient::TickResult::Waiting;
        ASSERT_TRUE(pumpUntil([&] {
            t = client.loginTick();
            return t != ExamClient::TickResult::Waiting;
        }));
        ASSERT_EQ(t, ExamClient::TickResult::LoggedIn);
    }
};

TEST_F(Exam, WholeExamAgainstTheServerCore)
{
    login();
    EXPECT_EQ(client.admission(), "A01");
    EXPECT_EQ(client.name(), u("考生甲"));
    EXPECT_EQ(ensured, QStringList{u("考生甲")});
    EXPECT_EQ(client.greeting(), u("登录成功"));
    EXPECT_EQ(client.words().pause, "NOPAUSE");
    EXPECT_EQ(client.words().checkcode, "NOCHECKCODE");
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.row(0)[ScoreTable::Name], u("考生甲"));

    paper.text = QString(650, QChar(u'题'));
    QList<lanmsg::Paper> papers;
    QObject::connect(&client, &ExamClient::paperArrived, [&](const lanmsg::Paper &p) { papers << p; });
    QString message;
    ASSERT_TRUE(client.requirePaper(&message));
    ASSERT_TRUE(pumpUntil([&] { return papers.size() == 1; }));
    EXPECT_EQ(papers[0].text, paper.text);
    EXPECT_EQ(papers[0].minutes, "5");
    EXPECT_EQ(papers[0].words.lock, "LOCK");
    EXPECT_EQ(papers[0].words.start, "FROMRAND");
    EXPECT_EQ(client.words().lock, "LOCK");

    // A second paper in the same connection.
    paper.text = u("第二份试卷");
    ASSERT_TRUE(client.requirePaper(&message));
    ASSERT_TRUE(pumpUntil([&] { return papers.size() == 2; }));
    EXPECT_EQ(papers[1].text, paper.text);

    QString error;
    // Blanks before the counts and the rate do not reach the table.
    ASSERT_TRUE(client.sendScore(
        {u("试卷"), "A01", u("考生甲"), u("1分5秒"), " 30", " 2", " 94%", "28", "26.5"}, &error));
    ASSERT_TRUE(pumpUntil([&] { return table.row(0)[ScoreTable::Score] == "26.5"; }));
    EXPECT_EQ(table.row(0)[ScoreTable::Right], "30");
    EXPECT_EQ(table.row(0)[ScoreTable::Accuracy], "94%");
    EXPECT_EQ(table.row(0)[ScoreTable::Elapsed], u("1分5秒"));

    ASSERT_TRUE(client.goodbye(&error));
    ASSERT_TRUE(pumpUntil([&] { return table.row(0)[ScoreTable::Status] == u("离线"); }));
}

TEST_F(Exam, EmptyPaperAndPaperOutsideLanMode)
{
    login();
    QString notReady;
    QObject::connect(&client, &ExamClient::paperNotPrepared, [&](const QString &m) { notReady = m; });
    QString message;
    ASSERT_TRUE(client.requirePaper(&message));
    ASSERT_TRUE(pumpUntil([&] { return !notReady.isEmpty(); }));
    EXPECT_EQ(notReady, u("服务端还没有准备好，请稍候！"));

    client.setLanMode(false);
    EXPECT_FALSE(client.requirePaper(&message));
    EXPECT_EQ(message, u("此功能只在内网模式下可用。"));
}

TEST_F(Exam, ServerStoppedMidExamFailsTheNextSends)
{
    login();
    service->stop();
    ASSERT_TRUE(pumpUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }));
    QString error;
    EXPECT_FALSE(client.sendScore({u("试卷"), "A01", u("考生甲"), "1", "1", "0", "100%", "1", "1"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(client.goodbye(&error));
}

TEST(ExamClientLogin, GivesUpAfterFifteenTicksWithoutAServer)
{
    QTcpServer probe; // a port where nobody listens: bind, note it, close
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    ExamClient client;
    ASSERT_TRUE(client.confirm("127.0.0.1", QString::number(deadPort), "A1", u("甲")).started);
    int ticks = 0;
    ExamClient::TickResult t = ExamClient::TickResult::Waiting;
    while (t == ExamClient::TickResult::Waiting && ticks < 40) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t = client.loginTick();
        ++ticks;
    }
    EXPECT_EQ(t, ExamClient::TickResult::GaveUp);
    EXPECT_EQ(ticks, 15); // 1.5 s of the 100 ms timer
    EXPECT_EQ(client.tickCounter(), 0);
    EXPECT_TRUE(client.giveUpMessage().startsWith(u("在127.0.0.1:") + QString::number(deadPort) +
                                                  u("未能发现服务端。")));
}

// A server that sends its replies in awkward pieces: a reply split at every
// byte, a paper whose header and pieces come joined and split inside GBK characters.
TEST(ExamClientStream, ReassemblesSplitAndJoinedReplies)
{
    const QByteArray loginOk =
        gbk::encode(u("#LOGINOK#10.1#登录成功#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#NOCHECKCODE#"));
    const QString text = QString(400, QChar(u'汉')) + u("字");
    QByteArray paperBytes = gbk::encode(lanmsg::buildPaperHeader(7, {"NOLOCK", "ALLOWSEL", "", "", "", ""}));
    for (const QString &piece : lanmsg::cutPaper(text))
        paperBytes += gbk::encode(piece);

    for (qsizetype cut : {qsizetype(1), qsizetype(9), qsizetype(20), loginOk.size() - 1}) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        ExamClient client;
        client.setLanMode(true);
        ASSERT_TRUE(client.confirm("127.0.0.1", QString::number(server.serverPort()), "A1", u("甲")).started);
        ASSERT_TRUE(pumpUntil([&] { return server.hasPendingConnections(); }));
        QTcpSocket *peer = server.nextPendingConnection();
        QByteArray fromClient;
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { fromClient += peer->readAll(); });
        ASSERT_TRUE(pumpUntil([&] {
            fromClient += peer->readAll(); // what came before the connection above
            return fromClient.contains("#LOGIN#");
        }));

        peer->write(loginOk.first(cut));
        peer->flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(client.loginTick(), ExamClient::TickResult::Waiting) << cut;
        peer->write(loginOk.sliced(cut));
        ASSERT_TRUE(pumpUntil([&] { return client.loginTick() == ExamClient::TickResult::LoggedIn; })) << cut;
        EXPECT_EQ(client.greeting(), u("登录成功"));
        EXPECT_EQ(client.words().start, "FROMRAND");

        // The whole paper, cut at an odd byte inside a double-byte character.
        QList<lanmsg::Paper> got;
        QObject::connect(&client, &ExamClient::paperArrived, [&](const lanmsg::Paper &p) { got << p; });
        const qsizetype mid =
            gbk::encode(lanmsg::buildPaperHeader(7, {"NOLOCK", "ALLOWSEL", "", "", "", ""})).size() + 301;
        peer->write(paperBytes.first(mid));
        peer->flush();
        ASSERT_TRUE(pumpUntil([&] { return fromClient.count("#CONTINUE#") >= 1; }));
        EXPECT_TRUE(got.isEmpty());
        peer->write(paperBytes.sliced(mid));
        ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
        EXPECT_EQ(got[0].text, text);
        EXPECT_EQ(got[0].minutes, "7");
        EXPECT_EQ(got[0].words.sel, "ALLOWSEL");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
