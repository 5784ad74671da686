// The LAN login against the real server core, a port where nobody listens and
// a server that never answers, over 127.0.0.1.
#include "client/lan/core/examclient.h"
#include "client/lan/core/examlogin.h"
#include "lan/serverfixture.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace
{

// Literals in this file hold Chinese text as UTF-8 bytes, and fromUtf8 decodes them so they
// compare character for character with the login's QString output.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every signal the login emitted.
struct Outcomes {
    QList<ExamLogin::Result> loggedIn;
    QStringList gaveUp;
    QStringList refused;

    // Each signal appends its payload to the matching list, so a test can tell which way an
    // attempt ended and how many times each outcome fired.
    explicit Outcomes(ExamLogin &login)
    {
        QObject::connect(&login, &ExamLogin::refused, &login, [this](const QString &m) { refused << m; });
        QObject::connect(&login, &ExamLogin::loggedIn, &login,
                         [this](const ExamLogin::Result &r) { loggedIn << r; });
        QObject::connect(&login, &ExamLogin::gaveUp, &login, [this](const QString &m) { gaveUp << m; });
    }
    // The total over all three lists lets a test wait for an attempt to end, whatever its outcome.
    qsizetype count() const { return loggedIn.size() + gaveUp.size() + refused.size(); }
};

TEST(ExamLoginInput, FiltersAndStartChecks)
{
    // As these cases show, the admission number keeps letters and digits ('A-01 考生' becomes 'A01')
    // and is cut to 18 characters, the name is cut to 12, and the PIN is cut to 16.
    EXPECT_EQ(ExamLogin::filterAdmission(u("A-01 考生")), "A01");
    EXPECT_EQ(ExamLogin::filterAdmission(QString(30, u'7')), QString(18, u'7'));
    EXPECT_EQ(ExamLogin::filterName(u("张/三:*?\"<>|'@#丰")), u("张三丰"));
    EXPECT_EQ(ExamLogin::filterName(QString(20, u'王')).size(), 12);
    EXPECT_EQ(ExamLogin::withoutBlanks(u(" 张 三　")), u("张三"));
    EXPECT_EQ(ExamLogin::filterPin(u("k#4 2口令$")), "k42");
    EXPECT_EQ(ExamLogin::filterPin(QString(20, u'9')), QString(16, u'9'));

    // Each row is input that start must refuse. An empty IP, port 0 or a non-numeric port gets the
    // configuration message with an empty title, while a blank admission number or name gets a
    // message with a title.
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
        // Each case gets a fresh client and login, so no state from one case carries into the
        // next.
        ExamClient client;
        ExamLogin login(client);
        QStringList ensured;
        // The callback records each name that start hands over, and it must stay empty when the
        // input is refused.
        const auto r =
            login.start(u(c.ip), u(c.port), u(c.id), u(c.name), [&](const QString &n) { ensured << n; });
        EXPECT_FALSE(r.started) << c.message;
        EXPECT_EQ(r.message, u(c.message));
        EXPECT_EQ(r.title, u(c.title));
        // Refused input makes no user, no connection and no ticks.
        EXPECT_TRUE(ensured.isEmpty()) << c.message;
        EXPECT_EQ(client.socket().state(), QAbstractSocket::UnconnectedState) << c.message;
        EXPECT_FALSE(login.waiting()) << c.message;
    }
}

// The members are built in declaration order: the login needs the client, and seen needs the
// login, so these fields must keep this order.
class Login : public ServerFixture
{
  protected:
    ExamClient client;
    ExamLogin login{client};
    Outcomes seen{login};
};

TEST_F(Login, ServersReplyIsTakenOnATickOfItsOwnTimer)
{
    QStringList ensured;
    // Blanks around the IP, inside the admission number and the full-width space in the name are
    // all stripped, giving 'A01' and '考生甲'.
    const auto r = login.start(" 127.0.0.1 ", port(), u(" A 01"), u("考生　甲"),
                               [&](const QString &n) { ensured << n; });
    ASSERT_TRUE(r.started) << r.message.toStdString();
    EXPECT_EQ(ensured, QStringList{u("考生甲")});
    // start only begins the attempt, so the client enters LAN mode only when the reply arrives.
    EXPECT_TRUE(login.waiting());
    EXPECT_FALSE(client.lanMode());

    ASSERT_TRUE(pumpUntil([&] { return seen.count() > 0; }));
    ASSERT_EQ(seen.loggedIn.size(), 1);
    const ExamLogin::Result &got = seen.loggedIn[0];
    EXPECT_EQ(got.admission, "A01");
    EXPECT_EQ(got.name, u("考生甲"));
    EXPECT_EQ(got.greeting, u("登录成功"));
    EXPECT_EQ(got.words.sel, "NOSEL");
    EXPECT_EQ(got.words.start, "FROMRAND");
    EXPECT_EQ(got.words.checkcode, "NOCHECKCODE");
    EXPECT_EQ(got.words.lock, ""); // LOGINOK carries none
    EXPECT_TRUE(client.lanMode());
    EXPECT_FALSE(login.waiting());
    // The server's score table gains one row for the new login, keyed by the filtered admission
    // number and name.
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.row(0)[ScoreTable::Admission], "A01");
    EXPECT_EQ(table.row(0)[ScoreTable::Name], u("考生甲"));

    // Once logged in, further ticks report nothing.
    login.tick();
    // Pumping lets any queued signal arrive before the count is checked.
    pumpFor(250);
    EXPECT_EQ(seen.count(), 1);
}

// A wrong PIN is a refusal, not a login: the client stays out of LAN mode,
// drops the connection, and the next try with the right PIN gets in.
TEST_F(Login, AWrongPinIsRefusedAndTheRightOneGetsIn)
{
    // The server expects k42, but the sixth argument to start sends k43, so the reply is a
    // refusal.
    paper.pin = QStringLiteral("k42");
    ASSERT_TRUE(login.start("127.0.0.1", port(), "A1", u("甲"), {}, QStringLiteral("k43")).started);
    ASSERT_TRUE(pumpUntil([&] { return seen.count() > 0; }));
    EXPECT_EQ(seen.refused, QStringList{u("考试口令错误")});
    EXPECT_TRUE(seen.loggedIn.isEmpty());
    EXPECT_FALSE(client.lanMode());
    EXPECT_FALSE(login.waiting());
    EXPECT_EQ(client.socket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(table.count(), 0);

    ASSERT_TRUE(login.start("127.0.0.1", port(), "A1", u("甲"), {}, QStringLiteral("k42")).started);
    // The wait is for a count above one, because the refusal already counts once.
    ASSERT_TRUE(pumpUntil([&] { return seen.count() > 1; }));
    ASSERT_EQ(seen.loggedIn.size(), 1);
    EXPECT_EQ(seen.loggedIn[0].greeting, u("登录成功"));
    EXPECT_EQ(table.count(), 1);
}

TEST_F(Login, CancelDropsTheAttemptWithoutASignal)
{
    ASSERT_TRUE(login.start("127.0.0.1", port(), "A1", u("甲")).started);
    // Cancelling before the event loop runs means the connection is dropped before any LOGIN is
    // sent.
    login.cancel();
    EXPECT_FALSE(login.waiting());
    EXPECT_EQ(client.socket().state(), QAbstractSocket::UnconnectedState);
    // A tick after cancel must neither resume the attempt nor give up.
    login.tick();
    pumpFor(300);
    EXPECT_EQ(seen.count(), 0);
    EXPECT_EQ(table.count(), 0); // no LOGIN went out
}

// A port where nobody listens, and a server that takes the connection but
// never answers: the fifteenth tick gives up and drops the connection.
TEST(ExamLoginGiveUp, FifteenthTickWithoutAReplyGivesUp)
{
    for (bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "silent server" : "nobody listening");
        QTcpServer silent;
        // Port 0 makes the server pick a free port. In the first case, closing it leaves a known
        // port on which nobody listens.
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        const quint16 port = silent.serverPort();
        if (!listening)
            silent.close();
        ExamClient client;
        ExamLogin login(client);
        Outcomes seen(login);
        ASSERT_TRUE(login.start("127.0.0.1", QString::number(port), "A1", u("甲")).started);
        QTcpSocket *peer = nullptr;
        if (listening) {
            ASSERT_TRUE(
                pumpUntil([&] { return client.socket().state() == QAbstractSocket::ConnectedState; }));
            ASSERT_TRUE(pumpUntil([&] { return silent.hasPendingConnections(); }));
            // The accepted socket is kept so the test can see the client drop it at the end.
            peer = silent.nextPendingConnection();
        }

        // The timer may have ticked while the connection was made; those ticks count.
        for (int t = login.tickCount() + 1; t < ExamLogin::kGiveUpTicks; ++t) {
            login.tick();
            ASSERT_EQ(seen.count(), 0) << "tick " << t;
        }
        EXPECT_TRUE(login.waiting());
        login.tick();
        ASSERT_EQ(seen.gaveUp.size(), 1);
        // The give-up message names the address and port that were tried.
        EXPECT_TRUE(
            seen.gaveUp[0].startsWith(u("在127.0.0.1:") + QString::number(port) + u("未能发现服务端。")))
            << seen.gaveUp[0].toStdString();
        EXPECT_TRUE(seen.loggedIn.isEmpty());
        // Giving up resets the tick counter to zero, ready for a new start.
        EXPECT_EQ(login.tickCount(), 0);
        EXPECT_FALSE(login.waiting());
        EXPECT_EQ(client.socket().state(), QAbstractSocket::UnconnectedState);
        if (peer) {
            // The server side only notices the close once events are pumped.
            EXPECT_TRUE(pumpUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
        }
    }
}

} // namespace
