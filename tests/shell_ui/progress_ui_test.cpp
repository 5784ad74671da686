// "我的进步" on a user with 200 stored tests and character statistics,
// offscreen: the charts, their tables, the filters, the weak grid with its
// codes, the export and the practice button.

#include "client/shell/windows/frmProgress.h"
#include "fixture.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace
{

using namespace shelluitest;

class Progress : public ProgramFolder
{
  protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        // Code lists in the shipped form: the character, then its codes.
        writeFile(file(u("winpy.db")), gbk::encode(u("的de di (de dí dì)\r\n得de dei (dé de děi)\r\n")));
        writeFile(file(u("winwb.db")), gbk::encode(u("的rqyy r\r\n")));
        ASSERT_TRUE(store.ensureUser(u("小明")));
        // 200 tests over 200 days, speed rising; every fourth an Internet
        // article. One transaction: a file sync per row would take seconds.
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(shell::UserStore::path());
            ASSERT_TRUE(db.open());
            db.transaction();
            QSqlQuery q(db);
            q.prepare(u("INSERT INTO 小明 VALUES(?,'2分00秒',?,?,'100','5','95%',?)"));
            for (int i = 0; i < 199; ++i) {
                q.addBindValue(shell::generalDateTime(clock.at.addDays(i - 199)));
                q.addBindValue(QString::number(20 + i / 4) + u("分"));
                q.addBindValue(QString::number(30 + i / 2) + u("字/分钟"));
                q.addBindValue(i % 4 == 0 ? u("新闻(网)") : u("水的旅行"));
                ASSERT_TRUE(q.exec());
            }
            db.commit();
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        // The last through the store, with its characters.
        engine::TestRecord last{u("2分00秒"), u("69分"), u("129字/分钟"), u("100"),
                                u("5"),       u("95%"),  u("水的旅行")};
        for (int k = 0; k < 10; ++k)
            last.chars.add(QChar(u'的'), QChar(k < 4 ? u'得' : u'的'));
        ASSERT_TRUE(store.appendRecord(u("小明"), last, clock.at));
    }

    shell::UserStore store;
    FakePrompts prompts;
    FixedClock clock;
};

TEST_F(Progress, TwoHundredTestsAsChartsTablesAndWeakCharacters)
{
    frmProgress w(u("小明"), store, prompts, clock);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("小明的进步"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    const auto points = [&](int measure, int series) {
        auto *s = qobject_cast<QLineSeries *>(w.charts[size_t(measure)]->chart()->series().value(series));
        return s ? s->points() : QList<QPointF>();
    };
    const int speed = int(progress::Measure::Speed);
    ASSERT_EQ(points(speed, 0).size(), 200);
    EXPECT_EQ(points(speed, 0).first(), QPointF(1, 30));
    EXPECT_EQ(points(speed, 0).last(), QPointF(200, 129));
    EXPECT_EQ(points(speed, 1).last(), QPointF(200, 128.2)); // 127 128 128 129 129
    QTableWidget *speeds = w.tables[size_t(speed)];
    ASSERT_EQ(speeds->rowCount(), 200);
    EXPECT_EQ(speeds->item(199, 1)->text(), u("2026/3/9 9:05:03"));
    EXPECT_EQ(speeds->item(199, 2)->text(), u("129"));
    EXPECT_EQ(speeds->item(199, 3)->text(), u("128.2"));
    EXPECT_TRUE(
        w.bestLabel->text().startsWith(u("最好成绩：2026/3/6 9:05:03  成绩 69分"))); // the first of four
    EXPECT_TRUE(w.latestLabel->text().startsWith(u("最近一次：2026/3/9 9:05:03")));

    // Filters: Internet articles only, then the last week of them.
    w.kindBox->setCurrentIndex(int(progress::Kind::Internet));
    EXPECT_EQ(points(speed, 0).size(), 50);
    EXPECT_EQ(speeds->rowCount(), 50);
    w.periodBox->setCurrentIndex(int(progress::Period::Week));
    EXPECT_EQ(speeds->rowCount(), 2);
    w.kindBox->setCurrentIndex(int(progress::Kind::Paper));
    EXPECT_EQ(speeds->rowCount(), 0);
    EXPECT_TRUE(w.emptyLabel->isVisibleTo(&w));
    EXPECT_FALSE(w.bestLabel->isVisibleTo(&w));

    // The weak grid and its table: 的 with its codes and what it became.
    ASSERT_EQ(w.weakTable->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < w.weakTable->columnCount(); ++c)
        row.append(w.weakTable->item(0, c)->text());
    EXPECT_EQ(row, (QStringList{u("的"), u("de di (de dí dì)"), u("rqyy r"), u("10"), u("4"), u("40.0%"),
                                u("得×4")}));
    const QList<QLabel *> cellTexts = w.weakGrid->findChildren<QLabel *>();
    QStringList shown;
    for (QLabel *l : cellTexts)
        shown.append(l->text());
    EXPECT_EQ(shown, (QStringList{u("的"), u("de  rqyy"), u("错4/10次  40%"), u("常打成 得×4")}));

    // Export, then practice.
    prompts.saveAnswer = file(u("导出.csv"));
    w.exportButton->click();
    EXPECT_EQ(prompts.saves, 1);
    QFile csv(prompts.saveAnswer);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 2 + 200 + 1 + 2 + 1);

    int practise = 0;
    QObject::connect(&w, &frmProgress::practiceRequested, [&] { ++practise; });
    w.practiceButton->click();
    EXPECT_EQ(practise, 1);
    EXPECT_FALSE(w.isVisible());
}

// A user with no tests yet: no charts to draw, no weak characters, nothing to practise.
// The numbers beside a chart are read out and read off: every column shows
// without scrolling sideways, also at the large font on a school screen.
TEST_F(Progress, ChartTablesShowEveryColumnAtTheLargeFont)
{
    frmProgress w(u("小明"), store, prompts, clock, 1.4);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTableWidget *speeds = w.tables[size_t(progress::Measure::Speed)];
    ASSERT_TRUE(speeds->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(speeds->horizontalScrollBar()->maximum(), 0);
}

TEST_F(Progress, ANewUserSeesWhatWillComeHere)
{
    ASSERT_TRUE(store.ensureUser(u("新同学")));
    frmProgress w(u("新同学"), store, prompts, clock, frmProgress::kLargeFontScale);
    EXPECT_TRUE(w.emptyLabel->isVisibleTo(&w));
    EXPECT_EQ(w.emptyLabel->text(), u("还没有测试记录。做完一次测试，这里就会画出你的成绩。"));
    EXPECT_FALSE(w.practiceButton->isEnabled());
    EXPECT_EQ(w.weakTable->rowCount(), 0);
    EXPECT_GT(w.font().pointSizeF(), QApplication::font().pointSizeF());
}

} // namespace
