#include "server/core/scoretable.h"
#include "support/qtprint.h"

#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include <random>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One row per line: admission and score; everything else filled in plainly.
void addResult(ScoreTable &t, const QString &admission, const QString &score, const QString &accuracy = "90%")
{
    t.score({u("试卷"), admission, u("考生") + admission, u("1分0秒"), "10", "1", accuracy, "30", score}, "t",
            "ip", u("NOMULTI"));
}

QStringList column(const ScoreTable &t, int c)
{
    QStringList l;
    for (int i = 0; i < t.count(); ++i)
        l << t.cell(i, c);
    return l;
}

TEST(ScoreTable, RankingGivesTiesTheRankOfTheFirst)
{
    ScoreTable t;
    // New rows go to the top, so add in reverse of the wanted table order.
    for (const char *a : {"D", "C", "B", "A"})
        addResult(t, u(a), QString());
    const QStringList scores{"90", "85", "90", "70"};
    for (int i = 0; i < 4; ++i)
        addResult(t, t.cell(i, ScoreTable::Admission), scores[i]);
    EXPECT_EQ(column(t, ScoreTable::Admission), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{"", "", "", ""}));

    t.sortNumerically(ScoreTable::Score, true); // "排名"
    EXPECT_EQ(column(t, ScoreTable::Admission), (QStringList{"A", "C", "B", "D"}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{"1", "1", "3", "4"}));

    t.headerClicked(ScoreTable::Score); // ascending, ranks from the bottom
    EXPECT_EQ(column(t, ScoreTable::Score), (QStringList{"70", "85", "90", "90"}));
    EXPECT_EQ(column(t, ScoreTable::Admission), (QStringList{"D", "B", "A", "C"}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{"4", "3", "1", "1"}));

    t.headerClicked(ScoreTable::Score); // descending again
    EXPECT_EQ(column(t, ScoreTable::Admission), (QStringList{"A", "C", "B", "D"}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{"1", "1", "3", "4"}));
}

TEST(ScoreTable, NumericColumnsSortByNumberAndRanksMoveWithRows)
{
    ScoreTable t;
    addResult(t, "X", "50", "9%");
    addResult(t, "Y", "60", "100%");
    addResult(t, "Z", "70", "96%");
    t.sortNumerically(ScoreTable::Score, true);
    t.headerClicked(ScoreTable::Accuracy); // the direction flips: ascending
    EXPECT_EQ(column(t, ScoreTable::Accuracy), (QStringList{"9%", "96%", "100%"}));
    t.headerClicked(ScoreTable::Accuracy);
    EXPECT_EQ(column(t, ScoreTable::Accuracy), (QStringList{"100%", "96%", "9%"}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{"2", "1", "3"})); // kept from the ranking

    const struct {
        const char *cell;
        int column;
        double key;
    } keys[] = {
        {"85.5", ScoreTable::Score, 85.5}, {"96%", ScoreTable::Accuracy, 96},
        {"A01", ScoreTable::Admission, 0}, {"", ScoreTable::Score, 0},
        {" 7x", ScoreTable::Right, 7},     {"-3", ScoreTable::Wrong, -3},
    };
    for (const auto &k : keys)
        EXPECT_EQ(ScoreTable::numericKey(u(k.cell), k.column), k.key) << k.cell;
}

TEST(ScoreTable, LettersInAdmissionNumbersKeepTheirOrder)
{
    ScoreTable t;
    for (const char *a : {"C3", "A1", "B2"})
        addResult(t, u(a), "1");
    const QStringList before = column(t, ScoreTable::Admission);
    t.headerClicked(ScoreTable::Admission);
    EXPECT_EQ(column(t, ScoreTable::Admission), before);
    t.headerClicked(ScoreTable::Admission);
    EXPECT_EQ(column(t, ScoreTable::Admission), before);
}

TEST(ScoreTable, LoginAndResultRowsFollowTheMultiWord)
{
    const QString allow = u("ALLOWMULTI"), no = u("NOMULTI");
    ScoreTable t;
    EXPECT_TRUE(t.login("A01", u("甲"), "t1", "1.1.1.1", no));
    ASSERT_EQ(t.count(), 1);
    EXPECT_EQ(t.row(0)[ScoreTable::Status], u("在线"));
    EXPECT_EQ(column(t, ScoreTable::Score), QStringList{"0"});
    EXPECT_FALSE(t.login("A01", u("甲二"), "t2", "2.2.2.2", no)); // still online: no new count
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.row(0)[ScoreTable::Name], u("甲二"));
    EXPECT_EQ(t.row(0)[ScoreTable::Ip], "2.2.2.2");

    // NOMULTI: the same row comes back with its source emptied; the next result fills it.
    t.score({u("试卷"), "A01", u("甲"), "1", "10", "0", "100%", "30", "88"}, "t3", "ip", no);
    t.quit("A01");
    EXPECT_EQ(t.row(0)[ScoreTable::Status], u("离线"));
    EXPECT_TRUE(t.login("A01", u("甲"), "t4", "ip", no));
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.row(0)[ScoreTable::Source], QString());
    EXPECT_EQ(t.row(0)[ScoreTable::Score], "88");
    t.score({u("试卷"), "A01", u("甲"), "1", "10", "0", "100%", "30", "92"}, "t5", "ip", no);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.row(0)[ScoreTable::Score], "92");

    // ALLOWMULTI: a new login gets a fresh row at the top, which the next result fills;
    // a second result without a login adds a third row.
    ScoreTable m;
    m.login("B02", u("乙"), "t", "ip", allow);
    m.score({u("试卷"), "B02", u("乙"), "1", "1", "0", "100%", "1", "60"}, "t", "ip", allow);
    EXPECT_FALSE(m.login("B02", u("乙"), "t", "ip", allow));
    ASSERT_EQ(m.count(), 2);
    EXPECT_EQ(column(m, ScoreTable::Score), (QStringList{"0", "60"}));
    m.score({u("互联网"), "B02", u("乙"), "1", "1", "0", "100%", "1", "70"}, "t", "ip", allow);
    EXPECT_EQ(column(m, ScoreTable::Score), (QStringList{"70", "60"}));
    m.score({u("试卷"), "B02", u("乙"), "1", "1", "0", "100%", "1", "80"}, "t", "ip", allow);
    EXPECT_EQ(column(m, ScoreTable::Score), (QStringList{"80", "70", "60"}));
    EXPECT_EQ(m.candidateCount(), 1);
    m.quit("B02"); // only the upper row
    EXPECT_EQ(column(m, ScoreTable::Status), (QStringList{u("离线"), u("在线"), u("在线")}));

    // A result from a candidate not in the table adds an online row.
    m.score({u("试卷"), "C03", u("丙"), "1", "1", "0", "100%", "1", "50"}, "t", "ip", allow);
    EXPECT_EQ(m.row(0)[ScoreTable::Admission], "C03");
    EXPECT_EQ(m.row(0)[ScoreTable::Status], u("在线"));
    EXPECT_EQ(m.candidateCount(), 2);

    // Without a multi word the walk passes result rows and adds one; the
    // candidate still counts online once.
    ScoreTable e;
    e.login("D04", u("丁"), "t", "ip", QString());
    e.score({u("试卷"), "D04", u("丁"), "1", "1", "0", "100%", "1", "50"}, "t", "ip", QString());
    e.quit("D04");
    EXPECT_TRUE(e.login("D04", u("丁"), "t", "ip", QString()));
    EXPECT_EQ(e.count(), 2);
    EXPECT_FALSE(e.login("D04", u("丁"), "t", "ip", QString()));
}

TEST(ScoreTable, TextSortAndDelete)
{
    ScoreTable t;
    t.login("1", u("乙"), "t", "ip", "NOMULTI");
    t.login("2", u("甲"), "t", "ip", "NOMULTI");
    t.login("3", u("丙"), "t", "ip", "NOMULTI");
    t.quit("2");
    const QStringList before = column(t, ScoreTable::Admission); // 3, 2, 1
    t.headerClicked(ScoreTable::Status); // already the sort column: order flips, rows stay
    EXPECT_EQ(column(t, ScoreTable::Admission), before);
    EXPECT_FALSE(t.textSorted());
    t.headerClicked(ScoreTable::Ip);
    EXPECT_TRUE(t.textSorted());
    t.headerClicked(ScoreTable::Status); // now it sorts: 在线 (zai) after 离线 (li)
    EXPECT_EQ(t.row(0)[ScoreTable::Status], u("离线"));
    t.headerClicked(ScoreTable::Status);
    EXPECT_EQ(t.row(2)[ScoreTable::Status], u("离线"));
    // While sorted, a new row takes its place instead of the top.
    t.login("4", u("丁"), "t", "ip", "NOMULTI");
    EXPECT_EQ(t.row(3)[ScoreTable::Status], u("离线"));

    EXPECT_EQ(t.candidateCount(), 4);
    EXPECT_TRUE(t.removeRow(3));
    EXPECT_EQ(t.candidateCount(), 3);
    EXPECT_FALSE(t.removeRow(3));
    EXPECT_FALSE(t.removeRow(-1));
    t.markAllDisconnected();
    EXPECT_EQ(column(t, ScoreTable::Status), (QStringList{u("断线"), u("断线"), u("断线")}));
}

TEST(ScoreTable, RanksThousandsOfRowsWithoutALimit)
{
    ScoreTable t;
    for (int i = 0; i < 5000; ++i)
        addResult(t, QString::number(i), QString::number(i % 100));
    t.sortNumerically(ScoreTable::Score, true);
    EXPECT_EQ(t.cell(0, ScoreTable::Score), "99");
    EXPECT_EQ(t.cell(0, ScoreTable::Rank), "1");
    EXPECT_EQ(t.cell(50, ScoreTable::Rank), "51"); // the 98s start after fifty 99s
    EXPECT_EQ(t.cell(4999, ScoreTable::Rank), "4951");
    EXPECT_EQ(t.candidateCount(), 5000);
}

// A 2-second test with 33 right characters scores 990 over the time used;
// over the paper's whole time it is what it is worth. Scores are the
// client's formula, so a full-time test keeps the score it was sent with.
TEST(ScoreTable, WholeTimeScoringRanksAShortTestByThePapersTime)
{
    struct Case {
        int wholeTimeMinutes;
        QStringList admissions, scores;
    };
    const Case cases[] = {
        {0, {"SHORT", "FULL", "OWN"}, {"990", "150.5", "66"}}, // off: as sent
        {10, {"FULL", "OWN", "SHORT"}, {"150.5", "66", "3.3"}},
        {3, {"FULL", "OWN", "SHORT"}, {"501.7", "66", "11"}},
    };
    for (const Case &c : cases) {
        ScoreTable t;
        t.score({u("试卷"), "FULL", u("乙"), u("10分00秒"), "1505", "0", "100%", "151", "150.5"}, "t", "ip",
                u("NOMULTI"), c.wholeTimeMinutes);
        t.score({u("试卷"), "SHORT", u("甲"), u("0分02秒"), "33", "0", "100%", "990", "990"}, "t", "ip",
                u("NOMULTI"), c.wholeTimeMinutes);
        // An article of the candidate's own has no paper time: kept as sent.
        t.score({u("自选"), "OWN", u("丙"), u("0分30秒"), "33", "0", "100%", "66", "66"}, "t", "ip",
                u("NOMULTI"), c.wholeTimeMinutes);
        t.sortNumerically(ScoreTable::Score, true);
        EXPECT_EQ(column(t, ScoreTable::Admission), c.admissions) << c.wholeTimeMinutes;
        EXPECT_EQ(column(t, ScoreTable::Score), c.scores) << c.wholeTimeMinutes;
    }
}

// The ranking as a neighbour-swapping sort does it, pass by pass: the order
// every ranking must give, whatever it moves to get there.
std::vector<ScoreTable::Row> bubbleRanked(std::vector<ScoreTable::Row> rows, int column, bool descending)
{
    const size_t n = rows.size();
    std::vector<double> keys;
    for (const auto &r : rows)
        keys.push_back(ScoreTable::numericKey(r[size_t(column)], column));
    auto key = [&](size_t i) { return keys[i]; };
    for (size_t pass = 1; pass < n; ++pass)
        for (size_t j = 0; j + pass < n; ++j)
            if (descending ? key(j + 1) > key(j) : key(j + 1) < key(j)) {
                std::swap(rows[j], rows[j + 1]);
                std::swap(keys[j], keys[j + 1]);
            }
    if (column == ScoreTable::Score && n > 0) {
        if (descending) {
            for (size_t i = 0; i < n; ++i)
                rows[i][ScoreTable::Rank] =
                    i > 0 && key(i) == key(i - 1) ? rows[i - 1][ScoreTable::Rank] : QString::number(i + 1);
        } else {
            for (size_t k = n; k-- > 0;)
                rows[k][ScoreTable::Rank] = k + 1 < n && key(k) == key(k + 1) ? rows[k + 1][ScoreTable::Rank]
                                                                              : QString::number(n - k);
        }
    }
    return rows;
}

// Between rankings a few rows change, a few arrive, one goes; the ranking
// moves only those, and must end exactly where ranking everything again does.
TEST(ScoreTable, RankingAgainAfterAFewResultsMatchesAFullRanking)
{
    std::mt19937 random(12);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (const QString &multi : {u("NOMULTI"), u("ALLOWMULTI")}) {
        ScoreTable t;
        int nextCandidate = 0;
        auto result = [&](const QString &admission) {
            // Scores 0 to 9, half a point now and then: ties everywhere.
            const QString score = QString::number(pick(10) + (pick(4) == 0 ? 0.5 : 0.0));
            t.score({u("试卷"), admission, u("考生"), "1", QString::number(pick(5)), "0", "100%", "1", score},
                    "t", "ip", multi);
        };
        for (; nextCandidate < 200; ++nextCandidate)
            result(QString::number(nextCandidate));
        for (int round = 0; round < 100; ++round) {
            // Every tenth round more changes than the ranking moves one by one.
            const int changes = round % 10 == 9 ? 50 : 1 + pick(4);
            for (int c = 0; c < changes; ++c) {
                switch (pick(6)) {
                case 0:
                    t.login(QString::number(nextCandidate++), u("新"), "t", "ip", multi);
                    break;
                case 1:
                    t.quit(t.cell(pick(t.count()), ScoreTable::Admission));
                    break;
                case 2:
                    t.removeRow(pick(t.count()));
                    break;
                default:
                    result(t.cell(pick(t.count()), ScoreTable::Admission));
                }
            }
            std::vector<ScoreTable::Row> rows;
            for (int i = 0; i < t.count(); ++i)
                rows.push_back(t.row(i));
            // Mostly "排名"; now and then a click on 成绩 or 正确, which flips the direction.
            const int kind = pick(5);
            const int sortColumn = kind == 4 ? ScoreTable::Right : ScoreTable::Score;
            const bool descending = kind >= 3 ? !t.descending() : true;
            if (kind >= 3)
                t.headerClicked(sortColumn);
            else
                t.sortNumerically(sortColumn, true);
            const std::vector<ScoreTable::Row> expected = bubbleRanked(rows, sortColumn, descending);
            ASSERT_EQ(size_t(t.count()), expected.size());
            for (int i = 0; i < t.count(); ++i)
                ASSERT_EQ(t.row(i), expected[size_t(i)])
                    << multi.toStdString() << " round " << round << " row " << i;
            // The view is told of a change at the candidate's topmost row: the
            // table still knows where every row stands after the moving.
            QList<int> told;
            const auto spy = QObject::connect(&t, &ScoreTable::dataChanged,
                                              [&](const QModelIndex &from) { told << from.row(); });
            const QStringList admissions = column(t, ScoreTable::Admission);
            for (int i = 0; i < t.count(); ++i) {
                told.clear();
                t.quit(admissions[i]);
                ASSERT_EQ(told, QList<int>{int(admissions.indexOf(admissions[i]))}) << "round " << round;
            }
            QObject::disconnect(spy);
        }
    }
}

// The teacher selects a row to delete; a ranking or a row put in its text
// place moves the rows, and the selection must move with its row.
TEST(ScoreTable, ASelectedRowStaysSelectedWhenRowsMove)
{
    ScoreTable t;
    for (const char *a : {"A", "B", "C"})
        addResult(t, u(a), u(a) == "B" ? "90" : "50");                   // C, B, A from the top
    const QPersistentModelIndex selected = t.index(2, ScoreTable::Name); // A
    t.sortNumerically(ScoreTable::Score, true);                          // B, C, A
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(t.cell(selected.row(), ScoreTable::Admission), "A");
    addResult(t, "A", "95");
    t.sortNumerically(ScoreTable::Score, true); // A, B, C
    EXPECT_EQ(selected.row(), 0);
    t.headerClicked(ScoreTable::Name); // 考生A, 考生B, 考生C
    t.headerClicked(ScoreTable::Name); // descending: A goes to the bottom
    EXPECT_EQ(selected.row(), 2);
    t.login("0", u("考生0"), "t", "ip", u("NOMULTI")); // placed by name: last, below A
    EXPECT_EQ(t.cell(selected.row(), ScoreTable::Admission), "A");
}

} // namespace
