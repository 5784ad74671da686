// examhost --headless run in this process on an ExamHost the test holds:
// a candidate over 127.0.0.1, then SIGTERM, as a lab server is stopped.
#include "common/gbk.h"
#include "common/ini.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "server/core/examhost.h"
#include "server/core/headless.h"
#include "server/core/resultsjournal.h"
#include "support/fakeclock.h"
#include "support/freeport.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{

// Same UTF-8 helper as in the other test files.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// What the run writes to a stream, as text once the run is over.
class Capture
{
  public:
    // open_memstream (POSIX) gives a FILE* whose output grows a heap buffer. m_buffer and m_size
    // are updated on each fflush and fclose.
    Capture() : m_file(open_memstream(&m_buffer, &m_size)) {}
    // fclose writes the final buffer pointer before it is freed. If open_memstream failed,
    // m_buffer is still null and free does nothing.
    ~Capture()
    {
        if (m_file)
            std::fclose(m_file);
        std::free(m_buffer);
    }
    std::FILE *file() const { return m_file; }
    QString text()
    {
        // The flush updates m_buffer and m_size, so text reflects everything written so far while
        // the stream stays open.
        std::fflush(m_file);
        return QString::fromUtf8(m_buffer, qsizetype(m_size));
    }

  private:
    // Must be declared before m_file. Members initialise in declaration order, so these defaults
    // are set first. Otherwise they would overwrite what open_memstream stores and leak its
    // buffer.
    char *m_buffer = nullptr;
    size_t m_size = 0;
    std::FILE *m_file;
};

// One host and two captures per test. run builds the command line the way a user would type it,
// with the temporary folder as --home, and returns the exit code.
class Headless : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    FakeClock clock;
    ExamHost host{&clock};
    Capture out, err;

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { programfolder::clearOverride(); }
    // Names svr.cfg in the temporary folder directly, the same folder the run is given as --home.
    QString cfg() const { return dir.filePath(QStringLiteral("svr.cfg")); }
    int run(const QStringList &options)
    {
        return runHeadless(host,
                           QStringList{QStringLiteral("examhost"), QStringLiteral("--headless"),
                                       QStringLiteral("--home"), dir.path()} +
                               options,
                           out.file(), err.file());
    }
};

TEST_F(Headless, ServesOnTheStoredPortUntilSigtermThenExportsTheTable)
{
    const int port = freePort();
    // No --port is passed below, so the run has to take this stored port.
    ini::writeText(cfg(), u"SVR", u"port", QString::number(port));
    ini::writeText(cfg(), u"OPTION", u"time", u"12");
    const QString paperFile = dir.filePath(QStringLiteral("paper.txt"));
    {
        QFile f(paperFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The paper file is GBK with a comma, space, quotes and CRLF. The loaded text keeps only
        // the ten characters, which matches the count reported on the first output line.
        f.write(gbk::encode(u("春眠不觉晓, \"处处闻啼鸟\"\r\n")));
    }
    const QString exportFile = dir.filePath(QStringLiteral("scores.csv"));

    // Runs inside the headless event loop: one candidate's whole exam, then the stop.
    bool served = false;
    // A zero timer fires once runHeadless is inside its event loop. The nested pumpUntil calls
    // keep the server serving while this lambda waits.
    QTimer::singleShot(0, [&] {
        QTcpSocket candidate;
        QByteArray received;
        QObject::connect(&candidate, &QTcpSocket::readyRead, [&] { received += candidate.readAll(); });
        candidate.connectToHost(QHostAddress::LocalHost, quint16(port));
        // The login carries the same PIN as --pin, and the paper request rides in the same write.
        candidate.write(gbk::encode(lanmsg::build(lanmsg::Login{"A01", u("甲"), "10.1", "k42"}) +
                                    lanmsg::buildGetPaper()));
        served = pumpUntil([&] { return gbk::decode(received).endsWith("$#"); });
        candidate.write(gbk::encode(
            lanmsg::build(lanmsg::Score{u("试卷"), "A01", u("甲"), u("1分"), "10", "0", "100%", "10", "95"}) +
            lanmsg::build(lanmsg::Quit{"A01"})));
        // served is only true if both the paper and the quit went through. An ASSERT in this
        // lambda would only leave the lambda, so the result is checked after the run.
        served = served && pumpUntil([&] { return host.table().cell(0, ScoreTable::Status) == u("离线"); });
        // Raising SIGTERM ends the run, which then exports and returns 0.
        ASSERT_EQ(std::raise(SIGTERM), 0);
    });
    ASSERT_EQ(run({QStringLiteral("--paper"), paperFile, QStringLiteral("--export"), exportFile,
                   QStringLiteral("--pin"), QStringLiteral("k42")}),
              0)
        << err.text().toStdString();
    ASSERT_TRUE(served);

    EXPECT_EQ(host.paper().text, u("春眠不觉晓处处闻啼鸟"));
    EXPECT_EQ(host.paper().pin, QStringLiteral("k42"));
    // The PIN given on the command line is not written into svr.cfg.
    EXPECT_TRUE(ini::readText(cfg(), u"OPTION", u"pin").isEmpty()); // --pin is for this run only
    EXPECT_FALSE(host.service().isListening());
    const QStringList lines = out.text().split(u'\n');
    // Order matters only for the first two lines. Login, score and export may come anywhere after
    // them.
    EXPECT_EQ(lines.value(0), u("试卷已准备， 10字，12分钟"));
    EXPECT_EQ(lines.value(1), QStringLiteral("listening %1").arg(port));
    EXPECT_TRUE(lines.contains(u("login A01 甲 127.0.0.1"))) << out.text().toStdString();
    EXPECT_TRUE(lines.contains(u("score A01 试卷 95")));
    EXPECT_TRUE(lines.contains(u("exported ") + exportFile));

    QFile csv(exportFile);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString table = gbk::decode(csv.readAll());
    // The row's date comes from the host's FakeClock, which this test never sets.
    EXPECT_TRUE(table.contains(u("试卷,,A01,甲,2026/12/12 9:05:03,1分,10,0,100%,10,95")))
        << table.toStdString();

    struct sigaction now = {};
    sigaction(SIGTERM, nullptr, &now);
    // After the run, SIGTERM is back to the default handler.
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "SIGTERM has its previous handler back";
}

// The export fails only at the end (its folder went away during the exam):
// the results are still written, beside the journal.
TEST_F(Headless, AnExportThatFailsAtTheEndLeavesTheResultsBeside)
{
    const int port = freePort();
    QDir(dir.path()).mkdir(QStringLiteral("usb"));
    // The export folder exists when the run starts, so the argument check at the start passes.
    const QString exportFile = dir.filePath(QStringLiteral("usb/scores.csv"));
    QTimer::singleShot(0, [&] {
        QTcpSocket candidate;
        candidate.connectToHost(QHostAddress::LocalHost, quint16(port));
        candidate.write(gbk::encode(lanmsg::build(lanmsg::Login{"A01", u("甲"), "10.1", {}}) +
                                    lanmsg::build(lanmsg::Score{u("试卷"), "A01", u("甲"), u("1分"), "10",
                                                                "0", "100%", "10", "95"})));
        pumpUntil(
            [&] { return host.table().count() == 1 && host.table().cell(0, ScoreTable::Score) == "95"; });
        // The folder is removed after the score is in and before the stop, so only the final
        // export can fail.
        QDir(dir.filePath(QStringLiteral("usb"))).removeRecursively(); // the stick was pulled
        ASSERT_EQ(std::raise(SIGTERM), 0);
    });
    // Exit code 1 for a failed export, against 0 for a clean run.
    EXPECT_EQ(run({QStringLiteral("--port"), QString::number(port), QStringLiteral("--export"), exportFile}),
              1);
    // Exactly one results-unexported-*.csv file is written in the home folder, and the error
    // output names it.
    const QStringList kept =
        QDir(dir.path()).entryList({QStringLiteral("results-unexported-*.csv")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << err.text().toStdString();
    EXPECT_TRUE(err.text().contains(kept[0])) << err.text().toStdString();
    QFile csv(dir.filePath(kept[0]));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gbk::decode(csv.readAll()).contains(u(",A01,甲,")));
    // The journal still reports results that were never exported.
    EXPECT_TRUE(ResultsJournal::hasUnexported(ResultsJournal::defaultPath()));
}

TEST_F(Headless, ArgumentsItCannotUseEndTheRunWithACode)
{
    QTcpServer occupant;
    // Holds a port so that one case can fail on a port already in use.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    // Code 2 for arguments refused before anything starts; code 1 for failing to read the paper or
    // to start the service. The missing paper appears twice to check two parts of one complaint.
    const struct {
        QStringList options;
        int code;
        const char *complaint;
    } cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("70000")}, 2, "--port 须为 0 到 65535 之间的整数。"},
        {{QStringLiteral("--port"), QStringLiteral("x")}, 2, "--port 须为 0 到 65535 之间的整数。"},
        {{QStringLiteral("--colour")}, 2, "colour"},
        {{QStringLiteral("--paper"), dir.filePath(QStringLiteral("missing.txt"))}, 1, "无法读取试卷文件"},
        {{QStringLiteral("--paper"), dir.filePath(QStringLiteral("missing.txt"))},
         1,
         "文件或其所在的文件夹不存在。"},
        {{QStringLiteral("--port"), QString::number(occupant.serverPort())},
         1,
         "无法启动服务：该端口已被其他程序占用。"},
        {{QStringLiteral("--export"), dir.filePath(QStringLiteral("scores.doc"))}, 2, "文件名须以"},
        {{QStringLiteral("--export"), dir.filePath(QStringLiteral("gone/scores.csv"))},
         2,
         "不存在或不能写入"},
        {{QStringLiteral("--listen"), QStringLiteral("lab-server")}, 2, "--listen 须为一个 IP 地址"},
        {{QStringLiteral("--pin"), QStringLiteral("a#b")}, 2, "--pin 只能由字母和数字组成"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // A fresh capture per case, so each complaint is searched for in that case's output alone.
        Capture caseErr;
        // The same host is reused for every case. None of them may leave it listening.
        const int code = runHeadless(host,
                                     QStringList{QStringLiteral("examhost"), QStringLiteral("--headless"),
                                                 QStringLiteral("--home"), dir.path()} +
                                         c.options,
                                     out.file(), caseErr.file());
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(caseErr.text().contains(u(c.complaint))) << caseErr.text().toStdString();
        EXPECT_FALSE(host.service().isListening());
    }
    // out is shared across all cases, so this shows that no case got as far as listening.
    EXPECT_FALSE(out.text().contains(QStringLiteral("listening")));
}

} // namespace
