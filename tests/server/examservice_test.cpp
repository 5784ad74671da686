// The connection handling over real sockets on 127.0.0.1, server and
// candidates in one thread: waits pump the event loop instead of blocking.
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
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Same UTF-8 helper as in the other test files.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A candidate's end of the connection, reading what arrives as GBK text.
struct Peer {
    QTcpSocket socket;
    // Accumulates every byte read since construction. Peer never clears it; tests clear it
    // themselves to start a fresh transfer.
    QByteArray received;
    // Counts readyRead deliveries, not bytes.
    int reads = 0;

    // The readyRead handler is attached before connecting, so no early reply is lost. The wait's
    // result is ignored; a failed connect shows up later as a missing answer.
    explicit Peer(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            received += socket.readAll();
            ++reads;
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        pumpUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        // Pushes the bytes out at once. The split-message test needs its first part sent before
        // the second is written.
        socket.flush();
    }
    void send(const QString &text) { send(gbk::encode(text)); }
    // Decodes the whole buffer on each call, so a GBK character split across two reads is only
    // seen once both halves have arrived.
    QString text() const { return gbk::decode(received); }
    // Pumps the event loop until the text appears. It returns false after ms milliseconds, which
    // the tests turn into an ASSERT failure.
    bool waitForText(const QString &wanted, int ms = 3000)
    {
        return pumpUntil([&] { return text().contains(wanted); }, ms);
    }
    // Checks only the end of the text, which is how the "$#" that closes a paper is detected.
    bool waitForEnd(const QString &wanted, int ms = 3000)
    {
        return pumpUntil([&] { return text().endsWith(wanted); }, ms);
    }
};

// The service works on the table and paper owned by the fixture. Tests change paper between
// requests and see the effect on the next request.
class Service : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    ScoreTable table;
    PaperConfig paper;
    std::unique_ptr<ExamService> service;
    // Every text sent with panel1Changed, in order. Tests check the last one.
    QStringList panel1;

    void SetUp() override
    {
        programfolder::setPath(dir.path());
        // Seven words. The login reply carries the second to sixth, and the paper header carries
        // the first six. NOMULTI appears in neither.
        paper.words = {"NOLOCK",         "ALLOWSEL",       "NOPAUSE", "FROMSTART",
                       "ALLOWBACKSPACE", "ALLOWCHECKCODE", "NOMULTI"};
        service = std::make_unique<ExamService>(&table, &paper);
        // A fixed clock makes the row times exact.
        service->setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(9, 5, 3)); });
        QObject::connect(service.get(), &ExamService::panel1Changed,
                         [this](const QString &t) { panel1 << t; });
        QString error;
        ASSERT_TRUE(service->start(0, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // Destroys the service, and with it its sockets, before the program folder override is
        // cleared.
        service.reset();
        programfolder::clearOverride();
    }
    quint16 port() const { return service->serverPort(); }
    bool waitRows(int n)
    {
        return pumpUntil([&] { return table.count() == n; });
    }
};

TEST_F(Service, LoginAnswersAndAddsARow)
{
    Peer a(port());
    a.send(lanmsg::build(lanmsg::Login{"A01", u("考生甲"), "10.1", {}}));
    ASSERT_TRUE(a.waitForText("#LOGINOK#"));
    // The whole reply is compared byte for byte, so the version "10.1" must be echoed right after
    // LOGINOK.
    EXPECT_EQ(
        a.received,
        gbk::encode(u("#LOGINOK#10.1#登录成功#ALLOWSEL#NOPAUSE#FROMSTART#ALLOWBACKSPACE#ALLOWCHECKCODE#")));
    ASSERT_EQ(table.count(), 1);
    const auto &row = table.row(0);
    EXPECT_EQ(row[ScoreTable::Status], u("在线"));
    EXPECT_EQ(row[ScoreTable::Name], u("考生甲"));
    EXPECT_EQ(row[ScoreTable::Time], "2026/12/12 9:05:03");
    EXPECT_EQ(row[ScoreTable::Ip], "127.0.0.1");
    EXPECT_EQ(panel1.last(), u("总人数:1  在线人数:1"));

    Peer old(port());
    old.send(lanmsg::build(lanmsg::Login{"B02", u("乙"), "9.5", {}}));
    // A client below version 10.1 gets an upgrade text, yet both counts below still go up to 2.
    ASSERT_TRUE(old.waitForText(u("版本低，请升级")));
    EXPECT_EQ(panel1.last(), u("总人数:2  在线人数:2"));

    // Same candidate again while online: counts unchanged.
    Peer again(port());
    again.send(lanmsg::build(lanmsg::Login{"A01", u("考生甲"), "10.1", {}}));
    ASSERT_TRUE(again.waitForText("#LOGINOK#"));
    // The same number logging in again while online adds no row and leaves both counts as they
    // were.
    EXPECT_EQ(panel1.last(), u("总人数:2  在线人数:2"));
}

TEST_F(Service, MessagesSplitAtEveryByteOrJoinedAreHandledOnce)
{
    const QByteArray login = gbk::encode(lanmsg::build(lanmsg::Login{"S1", u("用户名"), "10.1", {}}));
    // Each cut position from 1 to size-1 gets a fresh connection, including cuts inside a two-byte
    // GBK character. All of them log in S1, so only one row results.
    for (qsizetype cut = 1; cut < login.size(); ++cut) {
        Peer p(port());
        p.send(login.first(cut));
        pumpFor(2); // let the first part arrive alone
        p.send(login.sliced(cut));
        ASSERT_TRUE(p.waitForText("#LOGINOK#")) << cut;
        // The server closes the connection on QUIT. The next iteration is therefore a fresh login
        // of an offline number.
        p.send(lanmsg::build(lanmsg::Quit{"S1"}));
        ASSERT_TRUE(pumpUntil([&] { return p.socket.state() == QAbstractSocket::UnconnectedState; })) << cut;
    }
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.row(0)[ScoreTable::Name], u("用户名"));
    // The last QUIT leaves S1's single row offline.
    EXPECT_EQ(table.row(0)[ScoreTable::Status], u("离线"));

    // Login, result and goodbye in one send.
    Peer j(port());
    // Login, result and goodbye go in one packet. Row 0 is J1 because the newest row is on top.
    j.send(lanmsg::build(lanmsg::Login{"J1", u("丁"), "10.1", {}}) +
           lanmsg::build(lanmsg::Score{u("试卷"), "J1", u("丁"), u("2分"), "100", "2", "98%", "50", "88.5"}) +
           lanmsg::build(lanmsg::Quit{"J1"}));
    ASSERT_TRUE(
        pumpUntil([&] { return table.count() == 2 && table.row(0)[ScoreTable::Status] == u("离线"); }));
    EXPECT_EQ(table.row(0)[ScoreTable::Score], "88.5");
    EXPECT_EQ(table.row(0)[ScoreTable::Accuracy], "98%");
    // Both candidates have quit, so nobody is online.
    EXPECT_EQ(service->onlineCount(), 0);
}

TEST_F(Service, PaperTravelsInPiecesWithFlowControl)
{
    paper.minutes = 15;
    // 650 characters split into pieces of 300, 300 and 50. The server sends one piece, then waits
    // for a CONTINUE before the next.
    paper.text = QString(300, QChar(u'甲')) + QString(300, QChar(u'乙')) + QString(50, QChar(u'丙'));
    Peer p(port());
    p.send(lanmsg::buildGetPaper());
    // The header carries the minutes and the first six words, then the text follows directly.
    const QString header = u("#PAPER#15#NOLOCK#ALLOWSEL#NOPAUSE#FROMSTART#ALLOWBACKSPACE#ALLOWCHECKCODE#");
    ASSERT_TRUE(p.waitForText(header + QString(300, QChar(u'甲'))));
    pumpFor(50);
    // An exact match after 50 ms shows that no second piece arrived unasked.
    EXPECT_EQ(p.text(), header + QString(300, QChar(u'甲'))); // nothing more without CONTINUE
    p.send(lanmsg::buildContinue());
    ASSERT_TRUE(p.waitForText(QString(300, QChar(u'乙'))));
    pumpFor(50);
    // The second piece is not the last, so no "$#" has been sent yet.
    EXPECT_FALSE(p.text().endsWith("$#"));
    p.send(lanmsg::buildContinue());
    ASSERT_TRUE(p.waitForEnd(QString(50, QChar(u'丙')) + "$#"));
    const auto got = lanmsg::readPaper(p.text());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->text, paper.text);

    // No paper: the header and "$#".
    paper.text.clear();
    Peer q(port());
    q.send(lanmsg::buildGetPaper());
    ASSERT_TRUE(q.waitForEnd("$#"));
    // A paper with no text is still sent as header plus "$#", but readPaper rejects it.
    EXPECT_FALSE(lanmsg::readPaper(q.text()).has_value());
}

TEST_F(Service, AStalledTransferDelaysNobody)
{
    // 3000 characters is ten pieces of 300, so the stalled peer is stuck after the first while the
    // other needs nine CONTINUEs.
    paper.text = QString(3000, QChar(u'字'));
    Peer stalled(port());
    stalled.send(lanmsg::buildGetPaper()); // and never says CONTINUE
    Peer other(port());
    other.send(lanmsg::buildGetPaper());
    // The other candidate answers every read that does not end the paper, as the client does.
    QObject::connect(&other.socket, &QTcpSocket::readyRead, [&] {
        if (!other.text().endsWith("$#"))
            other.send(lanmsg::buildContinue());
    });
    ASSERT_TRUE(other.waitForEnd("$#", 5000));
    EXPECT_EQ(lanmsg::readPaper(other.text())->text, paper.text);
    // The stalled transfer is still unfinished, so the two transfers really were interleaved.
    EXPECT_FALSE(stalled.text().endsWith("$#"));
    // A second request on the same connection starts a new transfer.
    other.received.clear();
    other.send(lanmsg::buildGetPaper());
    ASSERT_TRUE(other.waitForEnd("$#", 5000));
    EXPECT_EQ(lanmsg::readPaper(other.text())->text, paper.text);
}

TEST_F(Service, SelectedArticlesAreDiscardedUnderNosel)
{
    paper.words[PaperConfig::Sel] = "NOSEL";
    Peer p(port());
    p.send(lanmsg::build(lanmsg::Login{"A1", u("甲"), "10.1", {}}));
    ASSERT_TRUE(p.waitForText("#LOGINOK#"));
    p.send(lanmsg::build(lanmsg::Score{u("自选"), "A1", u("甲"), "1", "1", "0", "100%", "1", "99"}));
    p.send(lanmsg::build(lanmsg::Score{u("互联网"), "A1", u("甲"), "1", "1", "0", "100%", "1", "77"}));
    // Both scores are sent in order, so once 77 shows, the 99 has already been handled and
    // dropped.
    ASSERT_TRUE(pumpUntil([&] { return table.row(0)[ScoreTable::Score] == "77"; }));
    EXPECT_EQ(table.row(0)[ScoreTable::Source], u("互联网"));
}

TEST_F(Service, GarbageAndOversizedInputNeverStopTheServer)
{
    Peer junk(port());
    // 100000 bytes with no "#" at all. This connection must stay open, as checked below.
    junk.send(QByteArray(100000, 'x')); // junk without "#" is dropped as it comes
    Peer flood(port());
    // A name field 70000 bytes long with no closing "#". The server ends this connection.
    flood.send("#LOGIN#A1#" + QByteArray(70000, 'n')); // a name that never ends
    ASSERT_TRUE(pumpUntil([&] { return flood.socket.state() == QAbstractSocket::UnconnectedState; }));
    Peer good(port());
    // Invalid bytes and an unknown HELLO message come before the login on the same connection. The
    // login must still succeed.
    good.send(QByteArray("\xFF\x81##HELLO#1#") +
              gbk::encode(lanmsg::build(lanmsg::Login{"G1", u("好"), "10.1", {}})));
    ASSERT_TRUE(good.waitForText("#LOGINOK#"));
    EXPECT_EQ(junk.socket.state(), QAbstractSocket::ConnectedState);
    // Neither the junk nor the flood added a row.
    EXPECT_EQ(table.count(), 1);
}

TEST_F(Service, QuitVanishAndStop)
{
    Peer a(port()), b(port());
    a.send(lanmsg::build(lanmsg::Login{"A1", u("甲"), "10.1", {}}));
    b.send(lanmsg::build(lanmsg::Login{"B1", u("乙"), "10.1", {}}));
    ASSERT_TRUE(waitRows(2));
    ASSERT_TRUE(pumpUntil([&] { return service->connectionCount() == 2; }));

    // QUIT marks A1 offline and the server closes the connection.
    a.send(lanmsg::build(lanmsg::Quit{"A1"}));
    ASSERT_TRUE(pumpUntil([&] { return a.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(service->onlineCount(), 1);
    EXPECT_EQ(panel1.last(), u("总人数:2  在线人数:1"));

    // Only the socket goes away here. Online status follows QUIT, so the connection count drops
    // but the online count does not.
    b.socket.abort(); // vanishes without QUIT: the row stays online
    ASSERT_TRUE(pumpUntil([&] { return service->connectionCount() == 0; }));
    EXPECT_EQ(service->onlineCount(), 1);

    Peer c(port());
    // A QUIT for a number this connection did not log in counts nobody off.
    c.send(lanmsg::build(lanmsg::Quit{"B1"}));
    c.send(lanmsg::build(lanmsg::Quit{"nobody"}));
    ASSERT_TRUE(pumpUntil([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(service->onlineCount(), 1);
    EXPECT_EQ(table.row(0)[ScoreTable::Status], u("在线"));

    Peer d(port());
    d.send(lanmsg::build(lanmsg::Login{"D1", u("丁"), "10.1", {}}));
    ASSERT_TRUE(waitRows(3));
    // With someone still online, stop closes the port and every connection and marks all three
    // rows, including A1 who had quit, with the same status.
    service->stop();
    EXPECT_FALSE(service->isListening());
    EXPECT_EQ(service->connectionCount(), 0);
    EXPECT_EQ(panel1.last(), u("总人数:3  在线人数:0"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.row(i)[ScoreTable::Status], u("断线"));
    ASSERT_TRUE(pumpUntil([&] { return d.socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(Service, StopWithNobodyOnlineOnlyClosesThePort)
{
    Peer a(port());
    a.send(lanmsg::build(lanmsg::Login{"A1", u("甲"), "10.1", {}}) + lanmsg::build(lanmsg::Quit{"A1"}));
    ASSERT_TRUE(pumpUntil([&] { return service->connectionCount() == 0 && table.count() == 1; }));
    service->stop();
    // With nobody online, stop leaves the offline status as it was.
    EXPECT_EQ(table.row(0)[ScoreTable::Status], u("离线"));
    EXPECT_FALSE(service->isListening());
}

TEST_F(Service, PortInUseAndInvalidPortsFail)
{
    ScoreTable t2;
    ExamService second(&t2, &paper);
    QString error;
    // The port is held by the fixture's service, so the second start fails with the in-use
    // message.
    EXPECT_FALSE(second.start(port(), &error));
    EXPECT_EQ(error, u("该端口已被其他程序占用。"));
    // 70000 is out of TCP range and also fails. The second service never listens.
    EXPECT_FALSE(second.start(70000, &error));
    EXPECT_FALSE(second.isListening());
}

} // namespace
