// The download routine against a real HTTP server on 127.0.0.1: what goes
// out, how the body comes in, and the records a worker posts.
#include "updater/core/download.h"

#include "support/httpstub.h"
#include "support/pump.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace updater;

namespace
{

// Collects the progress records a worker posts to it as custom events; events of any other type
// are ignored. The records only arrive while the event loop runs, which is why tests wait with
// pumpUntil and never block.
struct Recorder : QObject {
    QList<ProgressRecord> records;
    void customEvent(QEvent *event) override
    {
        if (event->type() == kProgressEvent)
            records << static_cast<ProgressEvent *>(event)->record;
    }
    // An empty list does not count as ended, so a wait keeps going until a first record arrives
    // and its stage is no longer Running.
    bool ended() const { return !records.isEmpty() && records.last().stage != ProgressRecord::Running; }
};

// The seed is fixed at 7, so every run serves the same bytes. Random bytes make a truncated or
// altered body show up in a byte comparison.
QByteArray noise(qsizetype size)
{
    // Uninitialized skips the zero fill, since the loop below overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// A file that cannot be opened reads as an empty array, so comparing against any non-empty
// expected body still fails when the file is missing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DownloadTest : public ::testing::Test
{
  protected:
    // The URL is the stub's base plus the path, and the file lands in this test's temporary
    // folder. reportProgress is on so the worker posts records.
    DownloadJob job(const QByteArray &path, const QString &name = QStringLiteral("pkg.bin"))
    {
        DownloadJob j;
        j.url = QUrl(stub.base() + QString::fromLatin1(path));
        j.localPath = dir.filePath(name);
        j.reportProgress = true;
        return j;
    }
    // Runs a worker to its final record; the server answers meanwhile.
    QList<ProgressRecord> run(const DownloadJob &j)
    {
        // The recorder and worker live only for this call; the worker is destroyed after its final
        // record has arrived.
        Recorder recorder;
        DownloadWorker worker(j, &recorder);
        worker.start();
        // EXPECT rather than ASSERT: after the 5000 ms default timeout the records seen so far are
        // still returned, and the caller's own checks then fail on them.
        EXPECT_TRUE(pumpUntil([&] { return recorder.ended(); }));
        return recorder.records;
    }
    // Hidden files are listed too, so a leftover temporary file is caught even if its name starts
    // with a dot.
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    HttpStub stub;
    QTemporaryDir dir;
};

} // namespace

TEST(DownloadSpeed, FormatsKilobytesPerSecondWithWidthFourAndOneDecimal)
{
    // Worked values: 16384 bytes in 10 ms is 16 KB in 0.01 s, giving 1600.0. 512 bytes in 1000 ms
    // is 0.5, padded to width four as " 0.5". 1 MiB over 100000 ms is 10.24, shown as 10.2.
    const struct {
        qint64 received, elapsedMs;
        const char16_t *text;
    } cases[] = {
        {16384, 10, u"1600.0 KB/秒"},
        {512, 1000, u" 0.5 KB/秒"},
        {0, 10, u" 0.0 KB/秒"},
        {1024 * 1024, 100000, u"10.2 KB/秒"}, // 10.24 rounds down
    };
    for (const auto &c : cases)
        EXPECT_EQ(speedText(c.received, c.elapsedMs), QString::fromUtf16(c.text)) << c.received;
}

TEST_F(DownloadTest, SendsTheHeaderBlockAsGivenWithReloadAndNoCache)
{
    HttpStubReply reply;
    reply.body = "x";
    stub.route("/pkg", reply);
    run(job("/pkg"));
    // Exactly one request head, so the routine sent no retry or second request.
    ASSERT_EQ(stub.requests().size(), 1);
    const QByteArray head = stub.requests().first();
    // Qt puts Host and the reload pair (Cache-Control, Pragma) first and its
    // Connection last; the block itself goes out whole, in order, untouched.
    const QByteArray expected =
        "GET /pkg HTTP/1.1\r\n"
        "Host: 127.0.0.1:" +
        QByteArray::number(stub.port()) +
        "\r\n"
        "Cache-Control: no-cache\r\n"
        "Pragma: no-cache\r\n"
        "Accept: */*\r\n"
        "Accept-Language: zh-cn\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR "
        "1.1.4322)\r\n"
        "Connection: Keep-Alive\r\n"
        "\r\n";
    // Compared as std::string so that gtest prints both texts in full when they differ.
    EXPECT_EQ(head.toStdString(), expected.toStdString());
}

TEST_F(DownloadTest, StoresAnEncodedBodyAsReceivedInBlocksReportedInOrder)
{
    // A gzip body announced as such: the file must hold the gzip bytes.
    const QByteArray body = qCompress(noise(60000)).mid(4); // zlib data, not plain text
    HttpStubReply reply;
    reply.body = body;
    reply.headers = {{"Content-Encoding", "gzip"}, {"Content-Type", "application/octet-stream"}};
    stub.route("/pkg", reply);

    const QList<ProgressRecord> records = run(job("/pkg"));
    // At least one Running record, plus the final one.
    ASSERT_GE(records.size(), 2);
    qint64 received = 0;
    int percentage = 0;
    // Every record but the last is checked. The block sizes must add up to received, and
    // percentage is integer division of that sum: for example, 12000 of 60011 bytes gives
    // 1200000/60011, truncated to 19.
    for (qsizetype i = 0; i + 1 < records.size(); ++i) {
        const ProgressRecord &r = records[i];
        EXPECT_EQ(r.stage, ProgressRecord::Running);
        EXPECT_GT(r.block, 0);
        EXPECT_LE(r.block, kBlockBytes);
        received += r.block;
        EXPECT_EQ(r.received, received);
        EXPECT_EQ(r.percentage, int(received * 100 / body.size()));
        EXPECT_GE(r.percentage, percentage);
        EXPECT_TRUE(r.speedText.endsWith(QStringLiteral(" KB/秒"))) << r.speedText.toStdString();
        percentage = r.percentage;
    }
    EXPECT_EQ(received, body.size());
    // The fewest blocks that can carry the body is its size divided by kBlockBytes, rounded up.
    // Reads may return smaller blocks, so more records are allowed.
    EXPECT_GE(records.size() - 1, (body.size() + kBlockBytes - 1) / kBlockBytes);
    EXPECT_EQ(records.last().stage, ProgressRecord::Done);
    EXPECT_EQ(records.last().percentage, 100);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("pkg.bin"))), body);
    // Only the final name remains; no temporary file is left beside it.
    EXPECT_EQ(folder(), QStringList{QStringLiteral("pkg.bin")});
}

TEST_F(DownloadTest, WithoutALengthShowsZeroUntilTheBodyEndsThenHundred)
{
    // With no Content-Length, the body ends only when the stub closes the connection after four
    // 10000-byte pieces, sent 20 ms apart.
    HttpStubReply reply;
    reply.body = noise(40000);
    reply.contentLength = false;
    reply.pieceBytes = 10000;
    reply.pieceDelayMs = 20;
    stub.route("/pkg", reply);

    const QList<ProgressRecord> records = run(job("/pkg"));
    // Four pieces give at least four Running records, plus the final one.
    ASSERT_GE(records.size(), 5);
    // With no length known there is nothing to divide by, so every running record shows 0.
    for (qsizetype i = 0; i + 1 < records.size(); ++i)
        EXPECT_EQ(records[i].percentage, 0);
    EXPECT_EQ(records.last().stage, ProgressRecord::Done);
    EXPECT_EQ(records.last().percentage, 100);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("pkg.bin"))), reply.body);
}

// Whatever goes wrong, the real name keeps what it held before and no
// temporary file is left behind.
TEST_F(DownloadTest, FailuresEndWithTheRoutinesMessageAndLeaveNoHalfFile)
{
    // stalled never answers and runs into stallMs before any header, so it counts as an address
    // failure. stalledMidBody sends one piece and then waits 5000 ms, far beyond stallMs, so it
    // counts as a read error. dropped closes after 20000 of its announced 50000 bytes.
    HttpStubReply stalled;
    stalled.stall = true;
    HttpStubReply stalledMidBody;
    stalledMidBody.body = noise(30000);
    stalledMidBody.pieceBytes = 10000;
    stalledMidBody.pieceDelayMs = 5000;
    HttpStubReply dropped;
    dropped.body = noise(50000);
    dropped.dropAfter = 20000;
    HttpStubReply missing;
    missing.status = 404;
    missing.body = "<html>not here</html>";
    HttpStubReply serverError;
    serverError.status = 500;
    serverError.body = "oops";
    stub.route("/stalled", stalled);
    stub.route("/stalledMidBody", stalledMidBody);
    stub.route("/dropped", dropped);
    stub.route("/missing", missing);
    stub.route("/error", serverError);

    const struct {
        QString url;
        QString message;
    } cases[] = {
        {stub.base() + QStringLiteral("/stalled"), text::cannotOpenAddress()},
        {stub.base() + QStringLiteral("/stalledMidBody"), text::readError()},
        {stub.base() + QStringLiteral("/dropped"), text::readError()},
        {stub.base() + QStringLiteral("/missing"), text::cannotOpenAddress()},
        {stub.base() + QStringLiteral("/error"), text::cannotOpenAddress()},
        {QStringLiteral("http://127.0.0.1:1/pkg"), text::cannotOpenAddress()}, // nobody listens
        {QStringLiteral("ftp://127.0.0.1/pkg"), text::cannotOpenAddress()},
        {QString(), text::cannotOpenAddress()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Each case first rewrites pkg.bin with known content, so the check after the run shows
        // that the failure left it untouched.
        QFile old(dir.filePath(QStringLiteral("pkg.bin")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old package");
        old.close();
        // The job is reused only for its local path and reportProgress; each case's URL replaces
        // the one it built.
        DownloadJob j = job("/");
        j.url = QUrl(c.url);
        j.stallMs = 400; // a server silent this long has stalled
        const QList<ProgressRecord> records = run(j);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.last().stage, ProgressRecord::Failed);
        // Exactly one message, the one the routine gives for this kind of failure.
        EXPECT_EQ(records.last().messages, QStringList{c.message});
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("pkg.bin"))), "old package");
        EXPECT_EQ(folder(), QStringList{QStringLiteral("pkg.bin")});
    }
}

TEST_F(DownloadTest, AFolderThatCannotBeWrittenIsTheLocalFileMessage)
{
    HttpStubReply reply;
    reply.body = "x";
    stub.route("/pkg", reply);
    DownloadJob j = job("/pkg");
    // The parent folder does not exist, and the worker is expected to fail rather than create it.
    j.localPath = dir.filePath(QStringLiteral("no-such-folder/pkg.bin"));
    const QList<ProgressRecord> records = run(j);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().messages, QStringList{text::cannotOpenLocalFile()});
}

TEST_F(DownloadTest, AnAnnouncedDigestKeepsOnlyTheRightBody)
{
    HttpStubReply reply;
    reply.body = noise(20000);
    stub.route("/pkg", reply);
    const QString right =
        QString::fromLatin1(QCryptographicHash::hash(reply.body, QCryptographicHash::Sha256).toHex());
    QString wrong = right;
    // Flipping the first hex digit between '0' and '1' guarantees the digest differs from the
    // right one in exactly one place.
    wrong[0] = wrong[0] == u'0' ? u'1' : u'0';

    const struct {
        QString sha256;
        bool kept;
    } cases[] = {{right, true}, {right.toUpper(), true}, {wrong, false}, {QStringLiteral("nonsense"), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sha256.toStdString());
        // The file is removed before each case, so the folder check reflects only this case's run.
        QFile::remove(dir.filePath(QStringLiteral("pkg.bin")));
        DownloadJob j = job("/pkg");
        j.sha256 = c.sha256;
        const QList<ProgressRecord> records = run(j);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.last().stage, c.kept ? ProgressRecord::Done : ProgressRecord::Failed);
        // A digest mismatch fails with an empty message list, unlike the other failures, which
        // carry one message.
        EXPECT_TRUE(records.last().messages.isEmpty());
        // A rejected body leaves no file at all, neither the final name nor a temporary one.
        EXPECT_EQ(folder(), c.kept ? QStringList{QStringLiteral("pkg.bin")} : QStringList{});
    }
}

TEST_F(DownloadTest, DestroyingARunningWorkerStopsItAndRemovesTheTemporaryFile)
{
    HttpStubReply reply;
    // 100000 bytes in 1000-byte pieces 50 ms apart would take about 5 s, so the worker is
    // certainly still running when it is destroyed.
    reply.body = noise(100000);
    reply.pieceBytes = 1000;
    reply.pieceDelayMs = 50;
    stub.route("/pkg", reply);
    Recorder recorder;
    {
        DownloadWorker worker(job("/pkg"), &recorder);
        worker.start();
        // Two records mean the body has started arriving and a temporary file exists.
        ASSERT_TRUE(pumpUntil([&] { return recorder.records.size() >= 2; }));
    }
    // Checked after the worker's scope has ended: its destructor must remove the partial file. The
    // listing is printed if this fails.
    EXPECT_TRUE(folder().isEmpty()) << folder().join(u' ').toStdString();
}

TEST_F(DownloadTest, TheCallingThreadsDownloadReportsNothingAndReturnsTheResult)
{
    HttpStubReply reply;
    reply.body = "[VERSION]\r\ntotal=2\r\n";
    stub.route("/typeupt.asp", reply);
    // The server shares this thread: downloadNow's own event loop serves it too.
    DownloadJob j = job("/typeupt.asp", QStringLiteral("typeupt.cfg"));
    j.reportProgress = false;
    // This call blocks the test, but it runs its own event loop, which also lets the stub on this
    // thread accept and answer.
    const DownloadResult result = downloadNow(j);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("typeupt.cfg"))), reply.body);

    // Nothing listens on port 1, so the connection is refused.
    j.url = QUrl(QStringLiteral("http://127.0.0.1:1/typeupt.asp"));
    EXPECT_EQ(downloadNow(j).messages, QStringList{text::cannotOpenAddress()});
}

namespace
{

// An https server on 127.0.0.1 with a self-signed certificate for that
// address (tests/updater/data): one fixed answer per connection.
class TlsStub : public QTcpServer
{
  public:
    explicit TlsStub(QByteArray body) : m_body(std::move(body))
    {
        // If either file cannot be opened, certificate stays null; the test asserts on that before
        // relying on it.
        QFile crt(QStringLiteral(ZUVE_TEST_DATA "/loopback.crt"));
        QFile key(QStringLiteral(ZUVE_TEST_DATA "/loopback.key"));
        if (crt.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            certificate = QSslCertificate(crt.readAll());
            m_key = QSslKey(key.readAll(), QSsl::Rsa);
        }
        listen(QHostAddress::LocalHost, 0);
    }
    QSslCertificate certificate;

  protected:
    // Overriding incomingConnection wraps each descriptor in a QSslSocket, so
    // nextPendingConnection is not used.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(m_key);
        // The buffer is shared by every call of the lambda. Once the request head is complete, the
        // stub answers once and closes.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
            head->append(socket->readAll());
            if (!head->contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
            socket->disconnectFromHost();
        });
        // A socket is deleted when its peer disconnects; any still open go with the server as
        // their parent.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The handshake starts only after both handlers are connected, so no early signal is
        // missed.
        socket->startServerEncryption();
    }

  private:
    QByteArray m_body;
    QSslKey m_key;
};

} // namespace

TEST_F(DownloadTest, HttpsChecksTheServersCertificate)
{
    TlsStub server(noise(40000));
    ASSERT_FALSE(server.certificate.isNull());
    DownloadJob j = job("/");
    j.url = QUrl(QStringLiteral("https://127.0.0.1:%1/pkg").arg(server.serverPort()));

    // Not signed by anyone this machine trusts: refused.
    QList<ProgressRecord> records = run(j);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().messages, QStringList{text::cannotOpenAddress()});
    EXPECT_TRUE(folder().isEmpty());

    // Trusted (as a school's own authority would be): downloaded.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(server.certificate);
    // The default configuration is process-wide. It is restored right after the run, and because
    // run uses EXPECT rather than ASSERT, the restore is always reached.
    QSslConfiguration::setDefaultConfiguration(trusting);
    records = run(j);
    QSslConfiguration::setDefaultConfiguration(before);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().stage, ProgressRecord::Done);
    // Only the size is compared, since the body is random noise.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("pkg.bin"))).size(), 40000);
}
