/*
 * Tests the results exports: CSV and fixed-width TXT bytes in GBK, file-name endings and the files
 * actually written, and the workbook export that runs LibreOffice on a template. The text exports
 * are pure functions of the table and a fixed time, so exact bytes can be compared. The workbook
 * test drives the asynchronous WorkbookExport through a local event loop, then converts the
 * written file with soffice to read its cells and count its printed pages.
 */
#include "common/gbk.h"
#include "common/programfolder.h"
#include "server/core/scoreexport.h"
#include "server/core/scoretable.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
// A fixed time keeps the date line of every report predictable; the hour is printed without a
// leading zero, as "9:05:03".
const QDateTime kNow(QDate(2026, 12, 12), QTime(9, 5, 3));

// Two candidates: a two-character name and a 14-digit admission number.
void fill(ScoreTable &t)
{
    t.score({u("试卷"), "A01", u("张三"), u("3分25秒"), "120", "3", "97%", "35", "85.5"},
            "2026/12/12 9:00:00", "127.0.0.1", "NOMULTI");
    // New rows go to the top of the table, so this later row comes first in every export. The Rank
    // column stays empty because nothing is ranked.
    t.score({u("自选"), "12345678901234", u("李四"), u("1分0秒"), "60", "0", "100%", "60", "90"},
            "2026/12/12 9:01:00", "127.0.0.1", "NOMULTI");
}

TEST(ScoreExport, CsvBytes)
{
    ScoreTable t;
    // With an empty table only the three header lines are written: three leading commas push the
    // title and the date to the fourth column, and each line ends with CR LF.
    EXPECT_EQ(scoreexport::csvBytes(t, kNow),
              gbk::encode(u(",,,青禾打字通成绩报告单\r\n,,,2026/12/12 9:05:03\r\n"
                            "来源,    名次,  准考证号,  考生姓名,    考试时间,    考试时长,    正确,    "
                            "错误,    正确率,  速度,    成绩\r\n")));
    fill(t);
    const QByteArray bytes = scoreexport::csvBytes(t, kNow);
    EXPECT_TRUE(
        bytes.endsWith(gbk::encode(u("自选,,12345678901234,李四,2026/12/12 9:01:00,1分0秒,60,0,100%,60,90\r\n"
                                     "试卷,,A01,张三,2026/12/12 9:00:00,3分25秒,120,3,97%,35,85.5\r\n"))));
}

TEST(ScoreExport, TxtColumnsByGbkByteLength)
{
    ScoreTable t;
    fill(t);
    const QStringList lines = gbk::decode(scoreexport::txtBytes(t, kNow)).split("\r\n");
    ASSERT_EQ(lines.size(), 6); // three header lines, two rows, empty text after the last CR LF
    // The title's ten Chinese characters take 20 GBK bytes, so 44 blanks make it end at column 64.
    EXPECT_EQ(lines[0], QString(44, u' ') + u("青禾打字通成绩报告单"));
    // The date is 18 characters long, so it is padded to end at the same column 64 as the title.
    EXPECT_EQ(lines[1], QString(64 - 18, u' ') + "2026/12/12 9:05:03");
    EXPECT_EQ(lines[2], u("来源        名次　　准考证号    考生姓名    考试时间                考试时长    "
                          "正确    错误    正确率  速度    成绩"));
    // 自选 (4 bytes, width 12) + 8 blanks; empty rank (width 8) + 8; 14 digits (width 12) + 2; 李四 + 8; ...
    EXPECT_EQ(lines[3], u("自选") + QString(8, u' ') + QString(8, u' ') + "12345678901234" +
                            QString(2, u' ') + u("李四") + QString(8, u' ') + "2026/12/12 9:01:00" +
                            QString(6, u' ') + u("1分0秒") + QString(6, u' ') + "60" + QString(6, u' ') +
                            "0" + QString(7, u' ') + "100%" + QString(4, u' ') + "60" + QString(6, u' ') +
                            "90");
    EXPECT_EQ(lines[5], QString());
}

TEST(ScoreExport, FormatAndEndings)
{
    using scoreexport::Format;
    const struct {
        const char *path;
        Format format;
    } cases[] = {
        {"/x/a.xls", Format::Xls},  {"/x/a.csv", Format::Csv},   {"/x/a.txt", Format::Txt},
        {"/x/a.XLS", Format::None}, {"/x/a.xlsx", Format::None}, {"", Format::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scoreexport::formatFor(u(c.path)), c.format) << c.path;
    EXPECT_EQ(scoreexport::withEnding("/x/a.xls", "csv"), "/x/a.csv");

    QTemporaryDir dir;
    ScoreTable t;
    fill(t);
    QString written, error;
    // Asked for r.xls, writeCsv swaps the ending and writes r.csv, reporting the path it really
    // used through written.
    ASSERT_TRUE(scoreexport::writeCsv(t, dir.filePath("r.xls"), kNow, &written, &error));
    EXPECT_EQ(written, dir.filePath("r.csv"));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), scoreexport::csvBytes(t, kNow));
    // The folder does not exist, so the write fails and explains why in error.
    EXPECT_FALSE(scoreexport::writeTxt(t, dir.filePath("no/such/r.txt"), kNow, &written, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The real workbook path: LibreOffice fills the shipped template and the
// cells are read back from the written file.
TEST(ScoreExport, WorkbookThroughLibreOffice)
{
    const QString dist = QStringLiteral(ZUVE_DIST_DIR);
    // The test is skipped rather than failed where LibreOffice or the shipped template is missing.
    if (!QFile::exists(dist + "/templet.dll") || !scoreexport::WorkbookExport::available())
        GTEST_SKIP() << "no LibreOffice or no template in " << dist.toStdString();
    // The export script is looked up under the program folder, which is why the second failure
    // case moves that folder somewhere empty.
    programfolder::setPath(dist);
    QTemporaryDir dir;
    ScoreTable t;
    fill(t);
    scoreexport::WorkbookExport job;
    bool done = false, ok = false;
    QString why;
    QEventLoop loop;
    QObject::connect(&job, &scoreexport::WorkbookExport::finished, [&](bool good, const QString &e) {
        done = true;
        ok = good;
        why = e;
        loop.quit();
    });
    // The timer stops a hung export after a minute; done then stays false, and the assertion below
    // fails instead of the test blocking.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    const QString out = dir.filePath(u("成绩.xls"));
    job.start(t, dist + "/templet.dll", out);
    loop.exec();
    ASSERT_TRUE(done);
    ASSERT_TRUE(ok) << why.toStdString();

    // Read back as UTF-8 CSV.
    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    // A profile in the temporary directory keeps this headless soffice apart from any user profile
    // or running instance.
    convert.start("soffice",
                  {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to",
                   "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.filePath("csv"), out});
    ASSERT_TRUE(convert.waitForFinished(60000));
    QFile csv(dir.filePath(u("csv/成绩.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // Empty lines are skipped, leaving four rows: the title, the column heads and the two results;
    // the row ends are trimmed before comparing.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].startsWith(u("青禾打字通成绩报告单")));
    EXPECT_TRUE(rows[1].startsWith(u("来源,名次,准考证号")));
    EXPECT_EQ(rows[2].trimmed(), u("自选,,12345678901234,李四,2026/12/12 9:01:00,1分0秒,60,0,100%,60,90"));
    EXPECT_EQ(rows[3].trimmed(), u("试卷,,A01,张三,2026/12/12 9:00:00,3分25秒,120,3,97%,35,85.5"));

    // Printed, all eleven columns fit on one page: as PDF it is a single page.
    QProcess print;
    print.setWorkingDirectory(dir.path());
    print.start("soffice", {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                            "--convert-to", "pdf", "--outdir", dir.filePath("pdf"), out});
    ASSERT_TRUE(print.waitForFinished(60000));
    QFile pdf(dir.filePath(u("pdf/成绩.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << print.readAllStandardError().toStdString();
    const QString objects = QString::fromLatin1(pdf.readAll());
    // Each page object is "/Type /Page"; the [^s] leaves out the "/Pages" tree node, so a one-page
    // document counts exactly one.
    EXPECT_EQ(objects.count(QRegularExpression("/Type\\s*/Page[^s]")), 1);

    // A missing template or script fails with a reason the teacher can read.
    const struct {
        QString templatePath, script, reason;
    } failures[] = {
        {dir.filePath("missing.dll"), {}, u("找不到工作簿模板 ") + dir.filePath("missing.dll") + u("。")},
        {dist + "/templet.dll", dir.path(),
         u("找不到导出脚本 ") + dir.filePath("tools/xlsexport.py") + u("。")},
    };
    for (const auto &f : failures) {
        // The first case keeps the program folder where the script is and changes only the
        // template; the second keeps the real template but points the folder at a directory with
        // no tools/xlsexport.py.
        if (!f.script.isEmpty())
            programfolder::setPath(f.script);
        // The same job and loop are reused, so done is reset to see that finished comes again for
        // each failure.
        done = false;
        job.start(t, f.templatePath, dir.filePath("x.xls"));
        loop.exec();
        ASSERT_TRUE(done);
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, f.reason);
    }
    programfolder::clearOverride();
}

} // namespace
