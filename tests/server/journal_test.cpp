// The results journal: what a table went through comes back from the file
// alone, row for row, whatever the kill left at its end.
#include "common/lanmsg.h"
#include "server/core/examhost.h"
#include "server/core/resultsjournal.h"
#include "server/core/scoretable.h"
#include "support/programfolder_fixture.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList cells(const ScoreTable &t)
{
    QStringList all;
    for (int r = 0; r < t.count(); ++r)
        for (int c = 0; c < ScoreTable::ColumnCount; ++c)
            all << t.cell(r, c);
    return all;
}

lanmsg::Score result(const QString &admission, const QString &score)
{
    return {u("试卷"),
            admission,
            u("考生"),
            u("1分"),
            QStringLiteral("100"),
            QStringLiteral("1"),
            QStringLiteral("99%"),
            QStringLiteral("100"),
            score};
}

class Journal : public TempProgramFolder
{
  protected:
    QString path() const { return file(QStringLiteral("results.journal")); }

    // Every kind of operation, with a name full of separators.
    void exam(ScoreTable &t)
    {
        t.login(QStringLiteral("A01"), u("甲\t\\n"), u("9:00"), QStringLiteral("10.0.0.1"),
                QStringLiteral("NOMULTI"));
        t.login(QStringLiteral("A02"), u("乙"), u("9:01"), QStringLiteral("10.0.0.2"),
                QStringLiteral("ALLOWMULTI"));
        t.login(QStringLiteral("A03"), u("丙"), u("9:02"), QStringLiteral("10.0.0.3"),
                QStringLiteral("ALLOWMULTI"));
        t.score(result(QStringLiteral("A02"), QStringLiteral("88.5")), u("9:10"), QStringLiteral("10.0.0.2"),
                QStringLiteral("ALLOWMULTI"));
        t.score(result(QStringLiteral("A02"), QStringLiteral("91")), u("9:20"), QStringLiteral("10.0.0.2"),
                QStringLiteral("ALLOWMULTI"));
        t.score(result(QStringLiteral("A01"), QStringLiteral("70")), u("9:21"), QStringLiteral("10.0.0.1"),
                QStringLiteral("NOMULTI"));
        // Scored over a 10-minute paper: the replay must score it the same.
        t.score(result(QStringLiteral("A03"), QStringLiteral("990")), u("9:22"), QStringLiteral("10.0.0.3"),
                QStringLiteral("ALLOWMULTI"), 10);
        t.sortNumerically(ScoreTable::Score, true);
        t.quit(QStringLiteral("A03"));
        t.headerClicked(ScoreTable::Name);
        t.removeRow(1);
        t.markAllDisconnected();
    }
};

TEST_F(Journal, ReplayGivesBackTheSameRowsInTheSameOrder)
{
    ScoreTable live;
    {
        ResultsJournal journal;
        ASSERT_TRUE(journal.open(path(), nullptr));
        live.setJournal(&journal);
        exam(live);
        live.setJournal(nullptr);
    } // the journal writes out what is pending when it goes
    ASSERT_GT(live.count(), 2);
    EXPECT_TRUE(ResultsJournal::hasUnexported(path()));

    ScoreTable again;
    QString error;
    ASSERT_TRUE(ResultsJournal::replay(path(), again, &error)) << error.toStdString();
    EXPECT_EQ(cells(again), cells(live));
    EXPECT_EQ(again.textSorted(), live.textSorted());
    EXPECT_EQ(again.textSortColumn(), live.textSortColumn());
}

// A kill in the middle of a write leaves half a line: it never happened.
// Anything that is not a journal is refused.
TEST_F(Journal, AHalfWrittenLastLineIsIgnoredAndForeignFilesRefused)
{
    {
        ResultsJournal journal;
        ScoreTable t;
        ASSERT_TRUE(journal.open(path(), nullptr));
        t.setJournal(&journal);
        t.login(QStringLiteral("A01"), u("甲"), u("9:00"), QStringLiteral("10.0.0.1"),
                QStringLiteral("NOMULTI"));
        t.setJournal(nullptr);
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("L\t9:01\t10.0.0.2\tNOMULTI\tA0");
    f.close();
    ScoreTable again;
    ASSERT_TRUE(ResultsJournal::replay(path(), again, nullptr));
    EXPECT_EQ(again.count(), 1);

    QFile other(file(QStringLiteral("other.journal")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("L\t9:00\t1\tNOMULTI\tA01\tx\n");
    other.close();
    QString error;
    EXPECT_FALSE(ResultsJournal::replay(other.fileName(), again, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Lines reach the disk once per turn of the event loop, not once per row.
TEST_F(Journal, WrittenOnceATurnAndDoneOnceExported)
{
    ResultsJournal journal;
    ScoreTable t;
    ASSERT_TRUE(journal.open(path(), nullptr));
    t.setJournal(&journal);
    const qint64 empty = QFile(path()).size();
    for (int i = 0; i < 100; ++i)
        t.login(QStringLiteral("B%1").arg(i), u("乙"), u("9:00"), QStringLiteral("10.0.0.9"),
                QStringLiteral("NOMULTI"));
    EXPECT_EQ(QFile(path()).size(), empty);
    QCoreApplication::processEvents();
    EXPECT_GT(QFile(path()).size(), empty);
    EXPECT_TRUE(ResultsJournal::hasUnexported(path()));
    journal.exported();
    EXPECT_FALSE(ResultsJournal::hasUnexported(path()));
    t.quit(QStringLiteral("B1"));
    journal.flush();
    EXPECT_TRUE(ResultsJournal::hasUnexported(path()));
}

// The host: a new exam keeps an unexported journal under a dated name; a
// resumed one goes on in the same file.
TEST_F(Journal, TheHostResumesOrSetsAsideAnUnexportedExam)
{
    {
        ExamHost first;
        ASSERT_TRUE(first.startJournal(nullptr));
        exam(first.table());
        first.journal().flush();
    }
    {
        ExamHost second;
        ASSERT_TRUE(second.hasUnexportedResults());
        QString error;
        ASSERT_TRUE(second.resumeResults(&error)) << error.toStdString();
        ScoreTable expected;
        exam(expected);
        EXPECT_EQ(cells(second.table()), cells(expected));
        second.table().quit(QStringLiteral("A01"));
        second.journal().flush();
    }
    {
        ExamHost third;
        QString kept;
        ASSERT_TRUE(third.startJournal(nullptr, &kept));
        EXPECT_TRUE(kept.endsWith(QStringLiteral(".journal")) && QFile::exists(kept)) << kept.toStdString();
        EXPECT_EQ(third.table().count(), 0);
        EXPECT_FALSE(third.hasUnexportedResults());
        ScoreTable fromKept;
        ASSERT_TRUE(ResultsJournal::replay(kept, fromKept, nullptr));
        ScoreTable expected;
        exam(expected);
        expected.quit(QStringLiteral("A01"));
        EXPECT_EQ(cells(fromKept), cells(expected));
    }
}

// Installed, the program folder is read-only: the journal lives in the
// user's data folder and a restarted host still finds it there.
TEST_F(Journal, AReadOnlyProgramFolderKeepsTheJournalInTheUserFolder)
{
    QTemporaryDir xdg;
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
    programfolder::setWritableOverride(false);
    {
        ExamHost first;
        ASSERT_TRUE(first.startJournal(nullptr));
        exam(first.table());
        first.journal().flush();
        EXPECT_EQ(first.journal().path(), xdg.path() + QStringLiteral("/qinghe/results.journal"));
    }
    ExamHost second;
    EXPECT_TRUE(second.hasUnexportedResults());
    EXPECT_TRUE(second.resumeResults(nullptr));
    EXPECT_FALSE(QFile::exists(path()));
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
}

} // namespace
