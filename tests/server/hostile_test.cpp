// examhost against hosts that do not play by the rules, over real sockets on
// 127.0.0.x, with small limits so each case is quick. Honest candidates log
// in from 127.0.0.1; the others come from their own loopback addresses.
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray login(const QString &admission, const QString &name)
{
    return gbk::encode(lanmsg::build(lanmsg::Login{admission, name, QStringLiteral("10.1"), {}}));
}

// A host on the LAN. It reads what arrives unless told to leave it unread.
struct Host {
    QTcpSocket socket;
    QByteArray received;

    Host(quint16 port, const char *address = "127.0.0.1", bool reads = true)
    {
        if (reads)
            QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        else
            socket.setReadBufferSize(1); // Qt leaves the rest in the kernel, which fills up
        socket.bind(QHostAddress(QString::fromLatin1(address)));
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Connected, or already refused.
        pumpUntil([this] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    bool loggedIn(int ms = 3000)
    {
        return pumpUntil([this] { return received.contains("#LOGINOK#"); }, ms);
    }
    bool closed(int ms = 3000)
    {
        return pumpUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
};

class Hostile : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    ScoreTable table;
    PaperConfig paper;
    std::unique_ptr<ExamService> service;
    QStringList log;

    void SetUp() override
    {
        programfolder::setPath(dir.path());
        paper.words = {"NOLOCK",         "ALLOWSEL",       "NOPAUSE",   "FROMSTART",
                       "ALLOWBACKSPACE", "ALLOWCHECKCODE", "ALLOWMULTI"};
        paper.text = QString(3000, QChar(u'字'));
        paper.minutes = 10;
        service = std::make_unique<ExamService>(&table, &paper);
        QObject::connect(service.get(), &ExamService::logLine, [this](const QString &l) { log << l; });
    }
    void start(const ExamService::Limits &limits)
    {
        service->setLimits(limits);
        QString error;
        ASSERT_TRUE(service->start(0, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        service.reset();
        programfolder::clearOverride();
    }
    quint16 port() const { return service->serverPort(); }
    bool logged(const QString &start) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(start); });
    }
};

// A host that asks for the paper again and again and never reads: the
// server's unsent output stops at the bound instead of growing with every
// request, and an honest candidate is still answered.
TEST_F(Hostile, PaperRequestsOfAHostThatNeverReadsStayBounded)
{
    ExamService::Limits limits;
    limits.softOutputBytes = 32 * 1024;
    start(limits);
    Host greedy(port(), "127.0.0.2", false);
    QByteArray requests;
    for (int i = 0; i < 40000; ++i)
        requests += lanmsg::buildGetPaper().toLatin1();
    greedy.send(requests); // about 26 MB of answers
    pumpUntil([] { return false; }, 1500);

    const qint64 oneAnswer = 2 * 300 + 100;
    EXPECT_LE(service->unsentBytes(), limits.softOutputBytes + oneAnswer);
    EXPECT_LE(service->waitingMessages(), limits.inboxMessages + limits.readBufferBytes / 12);
    Host honest(port());
    honest.send(login(QStringLiteral("A01"), u("甲")));
    EXPECT_TRUE(honest.loggedIn());
}

// Past the hard bound the connection goes, with a line in the log.
TEST_F(Hostile, AHostPastTheHardOutputBoundIsDropped)
{
    ExamService::Limits limits;
    limits.softOutputBytes = 1 << 30;
    limits.hardOutputBytes = 64 * 1024;
    start(limits);
    Host greedy(port(), "127.0.0.2", false);
    QByteArray requests;
    for (int i = 0; i < 40000; ++i)
        requests += lanmsg::buildGetPaper().toLatin1();
    greedy.send(requests);
    EXPECT_TRUE(pumpUntil([&] { return logged(QStringLiteral("unread output 127.0.0.2")); }, 5000));
    EXPECT_EQ(service->connectionCount(), 0);
}

// A flood of logins from one host is handled a few messages per turn: an
// honest login sent after it is answered long before the flood is through.
TEST_F(Hostile, AnHonestLoginDoesNotWaitBehindAFlood)
{
    ExamService::Limits limits;
    limits.admissionsPerAddress = 1000 * 1000;
    start(limits);
    Host flood(port(), "127.0.0.2");
    QByteArray logins;
    constexpr int kFlood = 30000;
    for (int i = 0; i < kFlood; ++i)
        logins += login(QStringLiteral("F%1").arg(i), u("洪"));
    flood.send(logins);
    pumpUntil([this] { return table.count() > 0; });
    Host honest(port());
    honest.send(login(QStringLiteral("A01"), u("甲")));
    ASSERT_TRUE(honest.loggedIn(5000));
    EXPECT_LT(table.count(), kFlood) << "the honest login waited for the whole flood";
    // The flood is still handled in full, in order: the newest row on top.
    ASSERT_TRUE(pumpUntil([&] { return table.count() == kFlood + 1; }, 20000));
    EXPECT_EQ(table.cell(0, ScoreTable::Admission), QStringLiteral("F%1").arg(kFlood - 1));
}

// One host may log in a bounded number of admission numbers and hold a
// bounded number of connections; the class behind other addresses is not affected.
TEST_F(Hostile, CapsPerAddressBiteWithALineInTheLog)
{
    ExamService::Limits limits;
    limits.admissionsPerAddress = 5;
    limits.connectionsPerAddress = 3;
    start(limits);
    Host many(port(), "127.0.0.2");
    QByteArray logins;
    for (int i = 0; i < 50; ++i)
        logins += login(QStringLiteral("M%1").arg(i), u("多"));
    many.send(logins);
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(table.count(), 5);
    EXPECT_TRUE(logged(QStringLiteral("cap admissions 127.0.0.2")));

    std::vector<std::unique_ptr<Host>> extra;
    for (int i = 0; i < 3; ++i)
        extra.push_back(std::make_unique<Host>(port(), "127.0.0.2"));
    EXPECT_TRUE(extra.back()->closed()); // the fourth from that address
    EXPECT_TRUE(logged(QStringLiteral("cap connections 127.0.0.2")));

    Host honest(port());
    honest.send(login(QStringLiteral("A01"), u("甲")));
    EXPECT_TRUE(honest.loggedIn());
}

// Control characters would split the log's lines and the export's rows;
// long fields would fill the log.
TEST_F(Hostile, ControlCharactersAreDroppedAndLoggedFieldsCut)
{
    start({});
    Host h(port());
    const QString longName = QString(5000, QChar(u'长'));
    h.send(gbk::encode(lanmsg::build(
               lanmsg::Login{QStringLiteral("A\r\n01"), u("张\t三\x01"), QStringLiteral("10.1"), {}})) +
           login(QStringLiteral("B01"), longName));
    ASSERT_TRUE(pumpUntil([this] { return table.count() == 2; }));
    EXPECT_EQ(table.cell(1, ScoreTable::Admission), QStringLiteral("A01"));
    EXPECT_EQ(table.cell(1, ScoreTable::Name), u("张三"));
    EXPECT_EQ(table.cell(0, ScoreTable::Name), longName); // the table keeps the name
    for (const QString &l : log)
        EXPECT_LT(l.size(), 120) << l.left(80).toStdString();
}

// A connection that never logs in is closed after the grace; one that did
// may stay silent for the whole paper.
TEST_F(Hostile, SilentConnectionsWithoutALoginAreClosed)
{
    ExamService::Limits limits;
    limits.loginGraceMs = 200;
    start(limits);
    Host idle(port(), "127.0.0.2");
    Host candidate(port());
    candidate.send(login(QStringLiteral("A01"), u("甲")));
    ASSERT_TRUE(candidate.loggedIn());
    EXPECT_TRUE(idle.closed(3000));
    EXPECT_TRUE(logged(QStringLiteral("no login from 127.0.0.2")));
    pumpUntil([] { return false; }, 400);
    EXPECT_EQ(candidate.socket.state(), QAbstractSocket::ConnectedState);
}

// At the connection cap the service stops accepting rather than failing
// accept over and over; idle connections make room again.
TEST_F(Hostile, AtTheConnectionCapNewcomersWaitForRoom)
{
    ExamService::Limits limits;
    limits.loginGraceMs = 300;
    limits.maxConnections = 4;
    start(limits);
    std::vector<std::unique_ptr<Host>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(std::make_unique<Host>(port(), "127.0.0.2"));
    ASSERT_TRUE(pumpUntil([this] { return service->connectionCount() == 4; }));
    Host honest(port()); // connected by the kernel, not yet accepted
    honest.send(login(QStringLiteral("A01"), u("甲")));
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(service->connectionCount(), 4);
    EXPECT_TRUE(logged(QStringLiteral("cap connections in all")));
    EXPECT_TRUE(honest.loggedIn(5000)); // once the idle ones are closed
}

} // namespace

namespace
{

QByteArray score(const QString &admission, const QString &points)
{
    return gbk::encode(
        lanmsg::build(lanmsg::Score{u("试卷"), admission, u("甲"), QStringLiteral("60"), points,
                                    QStringLiteral("0"), QStringLiteral("100%"), points, points}));
}

QByteArray quit(const QString &admission)
{
    return gbk::encode(lanmsg::build(lanmsg::Quit{admission}));
}

} // namespace

// A number belongs to the connection that logged it in. A stranger on
// another address can neither take it over, nor post its results, nor sign
// it off; nor add a row for a number nobody logged in.
TEST_F(Hostile, AStrangerCannotTakeOrForgeANumber)
{
    paper.words[PaperConfig::Multi] = QStringLiteral("NOMULTI");
    QStringList problems;
    QObject::connect(service.get(), &ExamService::problem, [&](const QString &p) { problems << p; });
    start({});
    Host candidate(port());
    candidate.send(login(QStringLiteral("A01"), u("甲")) +
                   score(QStringLiteral("A01"), QStringLiteral("30")));
    ASSERT_TRUE(candidate.loggedIn());
    ASSERT_TRUE(pumpUntil([&] { return table.cell(0, ScoreTable::Score) == QStringLiteral("30"); }));

    Host stranger(port(), "127.0.0.2");
    QByteArray forged;
    for (int i = 0; i < 500; ++i)
        forged += login(QStringLiteral("A01"), QStringLiteral("X%1").arg(i));
    forged += score(QStringLiteral("A01"), QStringLiteral("100")) +
              score(QStringLiteral("B09"), QStringLiteral("99"));
    stranger.send(forged + quit(QStringLiteral("A01")));
    ASSERT_TRUE(stranger.closed()); // its QUIT ends its own connection only
    pumpUntil([] { return false; }, 200);

    EXPECT_FALSE(stranger.received.contains("#LOGINOK#"));
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.cell(0, ScoreTable::Name), u("甲"));
    EXPECT_EQ(table.cell(0, ScoreTable::Score), QStringLiteral("30"));
    EXPECT_EQ(table.cell(0, ScoreTable::Ip), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(service->onlineCount(), 1);
    // The teacher sees it in the row and in the status bar; the cell the
    // exports write is untouched.
    EXPECT_EQ(table.cell(0, ScoreTable::Status), u("在线"));
    EXPECT_EQ(table.data(table.index(0, ScoreTable::Status), Qt::DisplayRole).toString(), u("在线！"));
    EXPECT_TRUE(table.data(table.index(0, ScoreTable::Status), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("127.0.0.2")));
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.first().contains(QStringLiteral("A01")));
    EXPECT_TRUE(logged(QStringLiteral("login refused A01 127.0.0.2")));
    EXPECT_TRUE(logged(QStringLiteral("score ignored A01 from 127.0.0.2")));
    EXPECT_TRUE(logged(QStringLiteral("score ignored B09 from 127.0.0.2")));
    EXPECT_TRUE(logged(QStringLiteral("quit ignored A01 from 127.0.0.2")));

    candidate.send(quit(QStringLiteral("A01")));
    ASSERT_TRUE(pumpUntil([&] { return table.cell(0, ScoreTable::Status) == u("离线"); }));
}

// A client restarted after a crash logs in again from the same computer;
// once the bound connection is gone, any address may take the number.
TEST_F(Hostile, ANumberMovesFromTheSameAddressOrOnceItsConnectionIsGone)
{
    start({});
    Host crashed(port());
    crashed.send(login(QStringLiteral("A01"), u("甲")));
    ASSERT_TRUE(crashed.loggedIn());
    Host restarted(port());
    restarted.send(login(QStringLiteral("A01"), u("甲")));
    ASSERT_TRUE(restarted.loggedIn());
    crashed.send(score(QStringLiteral("A01"), QStringLiteral("11")));
    restarted.send(score(QStringLiteral("A01"), QStringLiteral("22")));
    ASSERT_TRUE(pumpUntil([&] { return table.cell(0, ScoreTable::Score) == QStringLiteral("22"); }));
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(logged(QStringLiteral("score ignored A01 from 127.0.0.1")));

    restarted.socket.abort();
    ASSERT_TRUE(pumpUntil([&] { return service->connectionCount() == 1; }));
    Host elsewhere(port(), "127.0.0.2");
    elsewhere.send(login(QStringLiteral("A01"), u("甲")) +
                   score(QStringLiteral("A01"), QStringLiteral("33")));
    EXPECT_TRUE(elsewhere.loggedIn());
    EXPECT_TRUE(pumpUntil(
        [&] { return table.count() == 2 && table.cell(0, ScoreTable::Score) == QStringLiteral("33"); }));
    EXPECT_TRUE(logged(QStringLiteral("binding moved A01 to 127.0.0.1")));
    EXPECT_TRUE(logged(u("login A01 甲 127.0.0.2")));
}

// With a PIN set, only a login that carries it is taken; the answer to any
// other is the greeting "考试口令错误", and the connection is heard no more.
// Without a PIN the reserved field is ignored, as it always was.
TEST_F(Hostile, TheExamPinDecidesWhoLogsIn)
{
    struct Case {
        const char *serverPin, *sent;
        bool taken;
    };
    const Case cases[] = {
        {"", "", true}, {"", "7x", true}, {"k42", "k42", true}, {"k42", "k43", false}, {"k42", "", false},
    };
    start({});
    int admission = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.serverPin) + " / " + c.sent);
        paper.pin = QString::fromLatin1(c.serverPin);
        paper.text = u("春眠不觉晓");
        const QString number = QStringLiteral("P%1").arg(++admission);
        const int rows = table.count();
        Host h(port());
        h.send(gbk::encode(lanmsg::build(
            lanmsg::Login{number, u("甲"), QStringLiteral("10.1"), QString::fromLatin1(c.sent)})));
        ASSERT_TRUE(h.loggedIn());
        const QString reply = gbk::decode(h.received);
        EXPECT_EQ(lanmsg::readLoginOk(reply).greeting == u("考试口令错误"), !c.taken) << reply.toStdString();
        EXPECT_EQ(table.count(), rows + (c.taken ? 1 : 0));
        // Nothing more from a refused connection: no paper, no result, no second try.
        h.received.clear();
        h.send(gbk::encode(lanmsg::buildGetPaper()) + score(number, QStringLiteral("50")) +
               gbk::encode(lanmsg::build(lanmsg::Login{number, u("甲"), QStringLiteral("10.1"),
                                                       QString::fromLatin1(c.serverPin)})));
        pumpUntil([&] { return !h.received.isEmpty(); }, c.taken ? 3000 : 300);
        EXPECT_EQ(h.received.isEmpty(), !c.taken);
        if (!c.taken) {
            EXPECT_EQ(table.count(), rows);
        }
    }
}
