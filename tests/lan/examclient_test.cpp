// The exam client core against the real server core (and against a scripted
// server for awkward chunking), over real sockets on 127.0.0.1.
#include "client/lan/core/examclient.h"
#include "client/lan/core/examlogin.h"
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "lan/serverfixture.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <optional>

namespace
{

// Turns a UTF-8 literal, such as the Chinese test texts, into a QString.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each test gets a running server core from ServerFixture (service, table, paper, port()) and a
// client switched into LAN mode.
class Exam : public ServerFixture
{
  protected:
    ExamClient client;
    // Every name the login passes to its name callback, in order.
    QStringList ensured;
    std::optional<ExamLogin::Result> loggedIn;

    void SetUp() override
    {
        ServerFixture::SetUp();
        client.setLanMode(true);
    }

    // Starts ExamLogin against the fixture's port and pumps events until the loggedIn signal has
    // filled loggedIn.
    void login(const char *id = "A 01", const char *name = "考生 甲")
    {
        ExamLogin login(client);
        QObject::connect(&login, &ExamLogin::loggedIn, [this](const ExamLogin::Result &r) { loggedIn = r; });
        const auto r =
            login.start("127.0.0.1", port(), u(id), u(name), [this](const QString &n) { ensured << n; });
        ASSERT_TRUE(r.started) << r.message.toStdString();
        ASSERT_TRUE(pumpUntil([&] { return loggedIn.has_value(); }));
    }
};

TEST_F(Exam, WholeExamAgainstTheServerCore)
{
    login();
    // Blanks are taken out of both the admission and the name: "A 01" becomes "A01".
    EXPECT_EQ(loggedIn->admission, "A01");
    EXPECT_EQ(loggedIn->name, u("考生甲"));
    EXPECT_EQ(ensured, QStringList{u("考生甲")});
    EXPECT_EQ(loggedIn->greeting, u("登录成功"));
    EXPECT_EQ(loggedIn->words.pause, "NOPAUSE");
    EXPECT_EQ(loggedIn->words.checkcode, "NOCHECKCODE");
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.row(0)[ScoreTable::Name], u("考生甲"));

    // 650 characters take more than one piece, so the client has to answer CONTINUE before the
    // whole paper arrives.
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

    // A second paper in the same connection.
    paper.text = u("第二份试卷");
    // A second GETPAPER on the same connection must give a fresh paper, not the first one again.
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
    lanmsg::PaperWords words;
    QObject::connect(&client, &ExamClient::paperNotPrepared,
                     [&](const QString &m, const lanmsg::PaperWords &w) {
                         notReady = m;
                         words = w;
                     });
    QString message;
    ASSERT_TRUE(client.requirePaper(&message));
    // An empty paper text on the server side arrives as paperNotPrepared, not as paperArrived.
    ASSERT_TRUE(pumpUntil([&] { return !notReady.isEmpty(); }));
    EXPECT_EQ(notReady, u("服务端还没有准备好，请稍候！"));
    // The teacher's words come without a text all the same.
    EXPECT_EQ(words.lock, "LOCK");
    EXPECT_EQ(words.pause, "NOPAUSE");
    EXPECT_EQ(words.checkcode, "NOCHECKCODE");

    // Outside LAN mode, requirePaper returns false at once with the message below.
    client.setLanMode(false);
    EXPECT_FALSE(client.requirePaper(&message));
    EXPECT_EQ(message, u("此功能只在内网模式下可用。"));
}

TEST_F(Exam, ServerStoppedMidExamFailsTheNextSends)
{
    login();
    // Stops the server and waits until the client's socket sees the connection closed.
    service->stop();
    ASSERT_TRUE(pumpUntil([&] { return client.socket().state() == QAbstractSocket::UnconnectedState; }));
    QString error;
    EXPECT_FALSE(client.sendScore({u("试卷"), "A01", u("考生甲"), "1", "1", "0", "100%", "1", "1"}, &error));
    // The pupil reads why, in Chinese: Qt's own text would be English.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << error.toStdString();
    EXPECT_FALSE(client.goodbye(&error));
}

// Only the right count changes, so each result can be told apart in the table and on the wire.
lanmsg::Score scoreOf(int right)
{
    return {u("试卷"), "A01", u("考生甲"), u("1分5秒"), QString::number(right), "2", "94%", "28", "26.5"};
}

// The server restarts on the same port: the client logs in again by itself
// and the result it could not send reaches the new server's table.
TEST_F(Exam, ReconnectsAfterAServerRestartAndDeliversThePendingResult)
{
    login();
    QList<bool> changes;
    QObject::connect(&client, &ExamClient::connectionChanged, [&](bool on) { changes << on; });
    const quint16 samePort = service->serverPort();
    service->stop();
    ASSERT_TRUE(pumpUntil([&] { return client.reconnecting(); }));
    QString error;
    // While reconnecting, a result is queued rather than sent, and the error text still tells why.
    EXPECT_EQ(client.deliverScore(
                  {u("试卷"), "A01", u("考生甲"), u("1分5秒"), " 30", " 2", " 94%", "28", "26.5"}, &error),
              ExamClient::Delivery::Queued);
    EXPECT_FALSE(error.isEmpty());
    // No server yet: the attempt fails and the ticks go on.
    client.reconnectTick();
    pumpFor(50);
    EXPECT_TRUE(client.reconnecting());

    ScoreTable again;
    // A new table and service on the old port. The client must log in again by itself before the
    // queued result can land here.
    ExamService restarted(&again, &paper);
    ASSERT_TRUE(restarted.start(samePort, &error)) << error.toStdString();
    client.reconnectTick();
    ASSERT_TRUE(pumpUntil([&] { return again.count() == 1 && again.row(0)[ScoreTable::Score] == "26.5"; }));
    EXPECT_EQ(again.row(0)[ScoreTable::Name], u("考生甲"));
    EXPECT_EQ(again.row(0)[ScoreTable::Right], "30");
    EXPECT_EQ(client.pendingScores(), 0);
    EXPECT_TRUE(client.online());
    // connectionChanged fires exactly twice: off at the drop, then on after the relogin.
    EXPECT_EQ(changes, (QList<bool>{false, true}));
    // Once online again, a result goes out at once instead of being queued.
    EXPECT_EQ(client.deliverScore(scoreOf(31), &error), ExamClient::Delivery::Sent);
    ASSERT_TRUE(pumpUntil([&] { return again.row(0)[ScoreTable::Right] == "31"; }));
}

// The restarted server asks for a PIN this client never had: the waiting
// result is not handed to it, and the client stops knocking.
TEST_F(Exam, AServerThatRefusesThePinGetsNothingAndEndsTheReconnecting)
{
    login();
    const quint16 samePort = service->serverPort();
    service->stop();
    ASSERT_TRUE(pumpUntil([&] { return client.reconnecting(); }));
    QString error;
    ASSERT_EQ(client.deliverScore(scoreOf(30), &error), ExamClient::Delivery::Queued);
    ScoreTable again;
    PaperConfig withPin = paper;
    // The client logged in without a PIN, so the restarted server refuses it.
    withPin.pin = QStringLiteral("k42");
    ExamService restarted(&again, &withPin);
    ASSERT_TRUE(restarted.start(samePort, &error)) << error.toStdString();
    client.reconnectTick();
    // After the refusal the client stops reconnecting. Its queued result stays queued and never
    // reaches the new table.
    ASSERT_TRUE(pumpUntil([&] { return !client.reconnecting(); }));
    pumpFor(100);
    EXPECT_EQ(client.pendingScores(), 1);
    EXPECT_EQ(again.count(), 0);
}

TEST_F(Exam, NoReconnectAfterTheGoodbye)
{
    login();
    QString error;
    // After goodbye, a dropped connection is not retried, and a new result is reported lost rather
    // than queued.
    ASSERT_TRUE(client.goodbye(&error));
    const quint16 samePort = service->serverPort();
    service->stop();
    ScoreTable again;
    ExamService restarted(&again, &paper);
    ASSERT_TRUE(restarted.start(samePort, &error)) << error.toStdString();
    client.reconnectTick();
    pumpFor(200);
    EXPECT_FALSE(client.reconnecting());
    EXPECT_EQ(again.count(), 0);
    EXPECT_EQ(client.deliverScore(scoreOf(1), &error), ExamClient::Delivery::Lost);
    EXPECT_EQ(client.pendingScores(), 0);
}

// A full queue keeps the oldest results and reports the newest lost; after
// the reconnect the same LOGIN goes out, then the kept results in order.
TEST_F(Exam, FullQueueKeepsTheOldestAndSendsThemInOrder)
{
    login();
    const quint16 samePort = service->serverPort();
    service->stop();
    ASSERT_TRUE(pumpUntil([&] { return client.reconnecting(); }));
    QString error;
    // The exact bytes the server should see: the LOGIN with the admission and name as the first
    // login stored them, then every queued result in the order it was queued.
    QByteArray expected = gbk::encode(
        lanmsg::build(lanmsg::Login{"A01", u("考生甲"), QString::fromLatin1(lanmsg::kVersion), QString()}));
    for (int i = 0; i < ExamClient::kMaxPendingScores; ++i) {
        ASSERT_EQ(client.deliverScore(scoreOf(i), &error), ExamClient::Delivery::Queued) << i;
        expected += gbk::encode(lanmsg::build(scoreOf(i)));
    }
    // The queue is full, so the newest result is refused, and the error names the limit.
    EXPECT_EQ(client.deliverScore(scoreOf(99), &error), ExamClient::Delivery::Lost);
    EXPECT_TRUE(error.contains(QString::number(ExamClient::kMaxPendingScores))) << error.toStdString();

    // A bare listening socket plays the server, so the test sees the raw bytes the client sends.
    QTcpServer restarted;
    ASSERT_TRUE(restarted.listen(QHostAddress::LocalHost, samePort));
    client.reconnectTick();
    ASSERT_TRUE(pumpUntil([&] { return restarted.hasPendingConnections(); }));
    QTcpSocket *peer = restarted.nextPendingConnection();
    QByteArray fromClient;
    ASSERT_TRUE(pumpUntil([&] {
        fromClient += peer->readAll();
        // The LOGIN ends with an empty last field, so "##" shows it has arrived in full.
        return fromClient.contains("##");
    }));
    EXPECT_EQ(client.pendingScores(), ExamClient::kMaxPendingScores); // nothing before the LOGINOK
    // Only after this LOGINOK may the queued results go out.
    peer->write(gbk::encode(u("#LOGINOK#10.1#登录成功#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#NOCHECKCODE#")));
    ASSERT_TRUE(pumpUntil([&] {
        fromClient += peer->readAll();
        return fromClient.size() >= expected.size();
    }));
    EXPECT_EQ(fromClient, expected);
    EXPECT_EQ(client.pendingScores(), 0);
}

// A server that sends its replies in awkward pieces: a reply split at every
// byte, a paper whose header and pieces come joined and split inside GBK characters.
TEST(ExamClientStream, ReassemblesSplitAndJoinedReplies)
{
    const QByteArray loginOk =
        gbk::encode(u("#LOGINOK#10.1#登录成功#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#NOCHECKCODE#"));
    const QString text = QString(400, QChar(u'汉')) + u("字");
    // The paper text is 401 characters: 400 × 汉 and then 字.
    QByteArray paperBytes = gbk::encode(lanmsg::buildPaperHeader(7, {"NOLOCK", "ALLOWSEL", "", "", "", ""}));
    for (const QString &piece : lanmsg::cutPaper(text))
        paperBytes += gbk::encode(piece);

    // Each cut holds part of the LOGINOK back. 9 ends right after "#LOGINOK#", and size - 1 holds
    // back only the final '#'.
    for (qsizetype cut : {qsizetype(1), qsizetype(9), qsizetype(20), loginOk.size() - 1}) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        ExamClient client;
        client.setLanMode(true);
        client.connectToServer("127.0.0.1", server.serverPort(), {"A1", u("甲"), "10.1", ""});
        ASSERT_TRUE(pumpUntil([&] { return server.hasPendingConnections(); }));
        QTcpSocket *peer = server.nextPendingConnection();
        QByteArray fromClient;
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { fromClient += peer->readAll(); });
        ASSERT_TRUE(pumpUntil([&] {
            fromClient += peer->readAll();                           // what came before the connection above
            return fromClient.contains("#LOGIN#A1#\xBC\xD7#10.1##"); // 甲 in GBK
        }));

        peer->write(loginOk.first(cut));
        peer->flush();
        // Gives the client a short turn to read. With part of the reply missing, it must not
        // report a login reply yet.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(client.loginReply()) << cut;
        peer->write(loginOk.sliced(cut));
        ASSERT_TRUE(pumpUntil([&] { return client.loginReply().has_value(); })) << cut;
        EXPECT_EQ(client.loginReply()->greeting, u("登录成功"));
        EXPECT_EQ(client.loginReply()->words.start, "FROMRAND");

        // The whole paper, cut at an odd byte inside a double-byte character.
        QList<lanmsg::Paper> got;
        QObject::connect(&client, &ExamClient::paperArrived, [&](const lanmsg::Paper &p) { got << p; });
        // The header is all ASCII and each 汉 is two GBK bytes, so header + 301 splits the 151st
        // character between its two bytes.
        const qsizetype mid =
            gbk::encode(lanmsg::buildPaperHeader(7, {"NOLOCK", "ALLOWSEL", "", "", "", ""})).size() + 301;
        peer->write(paperBytes.first(mid));
        peer->flush();
        // The client must ask for more while the paper is incomplete, and must not report the
        // paper early.
        ASSERT_TRUE(pumpUntil([&] { return fromClient.count("#CONTINUE#") >= 1; }));
        EXPECT_TRUE(got.isEmpty());
        peer->write(paperBytes.sliced(mid));
        ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
        EXPECT_EQ(got[0].text, text);
        EXPECT_EQ(got[0].minutes, "7");
        EXPECT_EQ(got[0].words.sel, "ALLOWSEL");
    }
}

// A paper left half-read by a dropped connection must not swallow the next
// connection's replies.
TEST(ExamClientStream, ReconnectForgetsAHalfReadReply)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ExamClient client;
    // Each call opens a new connection to the same listening server and returns the server's end
    // of it.
    auto connectOnce = [&]() -> QTcpSocket * {
        client.connectToServer("127.0.0.1", server.serverPort(), {"A1", u("甲"), "10.1", ""});
        if (!pumpUntil([&] { return server.hasPendingConnections(); }))
            return nullptr;
        return server.nextPendingConnection();
    };
    QTcpSocket *first = connectOnce();
    ASSERT_TRUE(first);
    // Only a paper header is sent, so the client's framer holds an open paper.
    first->write(gbk::encode(lanmsg::buildPaperHeader(7, {"NOLOCK", "ALLOWSEL", "", "", "", ""})));
    QByteArray fromClient;
    ASSERT_TRUE(pumpUntil([&] { // the client holds the open paper and asks for more
        fromClient += first->readAll();
        return fromClient.contains("#CONTINUE#");
    }));

    // On the new connection the held header must be forgotten. Otherwise the LOGINOK would be read
    // as the rest of the old paper.
    QTcpSocket *second = connectOnce();
    ASSERT_TRUE(second);
    second->write(gbk::encode(u("#LOGINOK#10.1#登录成功#NOSEL#NOPAUSE#FROMRAND#NOBACKSPACE#NOCHECKCODE#")));
    ASSERT_TRUE(pumpUntil([&] { return client.loginReply().has_value(); }));
    EXPECT_EQ(client.loginReply()->greeting, u("登录成功"));
}

} // namespace
