// ExamHost: the start-up and start steps on svr.cfg in a temporary program
// folder, and its clock dating rows and exported files.
#include "common/gbk.h"
#include "common/ini.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "server/core/examhost.h"
#include "support/fakeclock.h"
#include "support/freeport.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Turns a UTF-8 literal into a QString. Every Chinese expectation in this file goes through it, so
// the source must stay saved as UTF-8 for the comparisons to hold.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each test gets a fresh temporary folder as the program folder, so svr.cfg starts out missing.
// Anything the host dates reads clock.at.
class Host : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    FakeClock clock;
    // host is given the clock's address. Members are built in declaration order and destroyed in
    // reverse, so dir and clock must stay declared above host to outlive it.
    ExamHost host{&clock};

    void SetUp() override
    {
        // Stops the test before setPath could point the program at a folder that was never made.
        ASSERT_TRUE(dir.isValid());
        programfolder::setPath(dir.path());
    }
    // Clears the override so later tests do not keep using this test's folder, which is deleted
    // with dir.
    void TearDown() override { programfolder::clearOverride(); }
    QString cfg() const { return programfolder::file(QStringLiteral("svr.cfg")); }
    // Reads and writes the same SVR/port key that loadSettings and startOnStoredPort use.
    QString storedPort() const { return ini::readText(cfg(), u"SVR", u"port"); }
    void storePort(const QString &text) { ini::writeText(cfg(), u"SVR", u"port", text); }
};

TEST_F(Host, LoadSettingsReadsThePaperOptionsAndRepairsOnlyAnAbsurdPort)
{
    ini::writeText(cfg(), u"OPTION", u"time", u"15");
    ini::writeText(cfg(), u"OPTION", u"sel", u"NOSEL");
    ini::writeText(cfg(), u"OPTION", u"multi", u"ALLOWMULTI");
    // Each case gives the stored text, what svr.cfg holds afterwards, and the port returned. For
    // example, "6000.5" yields 6000 but stays in the file as written, while "abc" and "0" are
    // rewritten to 5000.
    const struct {
        const char *stored, *after;
        int port;
    } cases[] = {
        {"6001", "6001", 6001}, {"6000.5", "6000.5", 6000}, {"abc", "5000", 5000}, {"0", "5000", 5000}};
    // The same host loads four times. The OPTION keys written once above survive each port
    // rewrite, so the paper checks after the loop see the last load.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        storePort(u(c.stored));
        EXPECT_EQ(host.loadSettings(), c.port);
        EXPECT_EQ(storedPort(), u(c.after));
    }
    EXPECT_EQ(host.paper().minutes, 15);
    EXPECT_EQ(host.paper().words[PaperConfig::Sel], u("NOSEL"));
    EXPECT_EQ(host.paper().multiWord(), u("ALLOWMULTI"));
    EXPECT_FALSE(host.service().isListening()) << "loading settings starts nothing";
}

TEST_F(Host, StartOnStoredPortTakesTheFileAsItIsNow)
{
    // Creates svr.cfg with port 5000 so that each case below only has to overwrite the port.
    host.loadSettings(); // writes 5000 into the missing file
    // "70000" has no fixed message: only a non-empty error is required, since the system supplies
    // the text.
    const struct {
        const char *stored, *error; // error: nullptr for the system's own description
    } cases[] = {
        {"", "svr.cfg 中没有端口号。"},
        {"abc", "端口号“abc”无效。"},
        {"70000", nullptr}, // passes the stored-port rule but is no TCP port
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        storePort(u(c.stored));
        QString error;
        EXPECT_FALSE(host.startOnStoredPort(&error));
        if (c.error)
            EXPECT_EQ(error, u(c.error));
        else
            EXPECT_FALSE(error.isEmpty());
        // Unlike loadSettings, a failed start must leave the bad value in the file.
        EXPECT_EQ(storedPort(), u(c.stored)) << "a start never rewrites svr.cfg";
        EXPECT_FALSE(host.service().isListening());
    }

    // After three failed starts the same host must still be able to start on a usable port.
    const int port = freePort();
    storePort(QString::number(port));
    QString error;
    ASSERT_TRUE(host.startOnStoredPort(&error)) << error.toStdString();
    EXPECT_EQ(host.service().serverPort(), port);
}

TEST_F(Host, RowsAndExportedFilesAreDatedByTheHostsClock)
{
    // Fixed before the login, so the row's time is this instant. The expected text shows month,
    // day and hour unpadded, with minutes and seconds padded to two digits.
    clock.at = QDateTime(QDate(2027, 3, 4), QTime(8, 7, 6));
    QString error;
    // Port 0 lets the system choose. The real port is read back from service().
    ASSERT_TRUE(host.start(0, &error)) << error.toStdString();
    QTcpSocket candidate;
    candidate.connectToHost(QHostAddress::LocalHost, host.service().serverPort());
    // Both messages go in one write, so the server has to split them itself.
    candidate.write(gbk::encode(
        lanmsg::build(lanmsg::Login{"A01", u("甲"), "10.1", {}}) +
        lanmsg::build(lanmsg::Score{u("试卷"), "A01", u("甲"), u("1分"), "10", "0", "100%", "10", "95"})));
    // Waiting for the score and not just the row shows the Score message was applied after the
    // Login.
    ASSERT_TRUE(pumpUntil([&] {
        return host.table().count() == 1 && host.table().cell(0, ScoreTable::Score) == QStringLiteral("95");
    }));
    EXPECT_EQ(host.table().cell(0, ScoreTable::Time), "2027/3/4 8:07:06");

    // Moving the clock before exporting shows the report date is taken when the file is written,
    // not from the row.
    clock.at = QDateTime(QDate(2027, 3, 5), QTime(10, 0, 0));
    // A workbook name falls back to the plain formats with their own endings.
    for (bool csv : {true, false}) {
        SCOPED_TRACE(csv);
        QString written;
        // The .xls name is given, but the file is written under the .csv or .txt ending, and
        // written reports the path actually used.
        ASSERT_TRUE(host.writePlain(dir.filePath(QStringLiteral("成绩.xls")), csv, &written, &error))
            << error.toStdString();
        EXPECT_EQ(written, dir.filePath(csv ? QStringLiteral("成绩.csv") : QStringLiteral("成绩.txt")));
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The exported file is GBK, so it is decoded before searching for the date.
        EXPECT_TRUE(gbk::decode(f.readAll()).contains(u("2027/3/5 10:00:00"))) << "the date of the report";
    }
}

} // namespace
