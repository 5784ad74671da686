// The real examhost killed in the middle of an exam: every result it had
// handled comes back with --resume, in the same order, and reaches the export.
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Starts examhost --headless with args and returns the port it listens on, or 0.
quint16 startServer(QProcess &server, const QStringList &args)
{
    server.start(QStringLiteral(ZUVE_DIST_DIR "/examhost"), QStringList{QStringLiteral("--headless")} + args);
    if (!server.waitForStarted(10000))
        return 0;
    quint16 port = 0;
    pumpUntil(
        [&] {
            while (server.canReadLine()) {
                const QByteArray line = server.readLine().trimmed();
                if (line.startsWith("listening "))
                    port = quint16(line.mid(10).toUInt());
            }
            return port != 0;
        },
        10000);
    return port;
}

TEST(KilledServer, ResumeGivesBackEveryResultItHadHandled)
{
    QTemporaryDir home;
    QProcess first;
    const quint16 port = startServer(
        first, {QStringLiteral("--home"), home.path(), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0);

    // A hundred candidates, ten to a machine, each logging in and reporting.
    constexpr int kCandidates = 100;
    std::vector<std::unique_ptr<QTcpSocket>> machines;
    for (int m = 0; m < 10; ++m) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(m + 1)));
        s->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(s->waitForConnected(5000));
        QByteArray bytes;
        for (int i = m * 10; i < m * 10 + 10; ++i) {
            const QString id = QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
            bytes +=
                gbk::encode(lanmsg::build(lanmsg::Login{id, u("考生"), QStringLiteral("10.1"), {}}) +
                            lanmsg::build(lanmsg::Score{
                                u("试卷"), id, u("考生"), u("1分"), QString::number(i), QStringLiteral("0"),
                                QStringLiteral("100%"), QString::number(i), QString::number(i)}));
        }
        s->write(bytes);
        s->flush();
        machines.push_back(std::move(s));
    }
    // A result is handled once it is on disk: the journal is written out at
    // the end of the turn that took it, a moment after the log line, and a
    // kill may fall in between. Wait for both.
    QByteArray log;
    QFile journal(home.filePath(QStringLiteral("results.journal")));
    ASSERT_TRUE(pumpUntil(
        [&] {
            log += first.readAllStandardOutput();
            if (log.count("\nscore ") < kCandidates || !journal.open(QIODevice::ReadOnly))
                return false;
            const QByteArray written = journal.readAll();
            journal.close();
            return written.count("\nS\t") >= kCandidates;
        },
        10000))
        << log.toStdString();
    first.kill(); // SIGKILL: no export, no goodbye
    ASSERT_TRUE(first.waitForFinished(5000));
    machines.clear();

    QProcess second;
    const QString exportFile = home.filePath(QStringLiteral("scores.csv"));
    ASSERT_NE(startServer(second, {QStringLiteral("--home"), home.path(), QStringLiteral("--port"),
                                   QStringLiteral("0"), QStringLiteral("--resume"),
                                   QStringLiteral("--export"), exportFile}),
              0);
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    QFile csv(exportFile);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList ids;
    for (const QString &line : gbk::decode(csv.readAll()).split(QStringLiteral("\r\n")))
        if (line.startsWith(u("试卷,")))
            ids << line.section(u',', 2, 2);
    // The newest row on top, as the killed server's table had them: the
    // reverse of the order its log shows the logins in.
    QStringList loggedIn;
    for (const QByteArray &line : log.split('\n'))
        if (line.startsWith("login "))
            loggedIn.prepend(QString::fromUtf8(line.split(' ').value(1)));
    ASSERT_EQ(loggedIn.size(), kCandidates);
    EXPECT_EQ(ids, loggedIn);
}

} // namespace
