#pragma once
// What "我的进步" shows, without the window: the user's stored tests read
// back from their record texts, filtered by kind and period, as series with a
// moving average; the best and the latest test; the weakest characters with
// their codes and confusions; and the CSV export of it all.
//
// The record table holds texts as they were shown, so the numbers are read
// from the leading number of each ("92.5分", "96字/分钟", " 94%"); the kind of
// a test is told by its article name, as the record has no column for it.

#include "client/shell/core/charstore.h"
#include "common/prompts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace shell
{
class UserStore;
}

namespace progress
{

enum class Kind { All, Local, Internet, Paper };
enum class Period { All, Week, Month, Year };

QString kindText(Kind kind);     // 全部 自选 互联网 试卷
QString periodText(Period p);    // 全部 最近一周 ...
inline constexpr int kKinds = 4; // in enum order
inline constexpr int kPeriods = 4;

struct Test {
    QDateTime when; // invalid when the date text cannot be read
    QString whenText;
    double score = 0;
    double speed = 0;
    double accuracy = 0;
    QString article;
    Kind kind = Kind::Local;
};

// One record row, cells in table order.
Test testFromRecord(const QStringList &cells);
Kind kindOfArticle(const QString &article);

enum class Measure { Speed, Accuracy, Score };
inline constexpr int kMeasures = 3;
QString measureText(Measure m); // 速度 正确率 成绩
QString measureUnit(Measure m); // 字/分钟 % 分
double valueOf(const Test &t, Measure m);

// Mean of each value with up to window-1 before it.
QList<double> movingAverage(const QList<double> &values, int window);

// How weak a character is: its error rate as if it had first been typed ten
// times with one mistake. One slip in one try then says less than three in
// three, or than forty in two hundred, so rarely typed characters do not
// crowd out the ones a pupil really misses.
inline constexpr double kPriorTyped = 10, kPriorWrong = 1;
double weakness(quint32 typed, quint32 wrong);

struct WeakChar {
    QChar ch;
    quint32 typed = 0;
    quint32 wrong = 0;
    double errorRate = 0;
    QList<std::pair<QChar, quint32>> confusions; // most frequent first
    QString pinyin, wubi;                        // from winpy.db and winwb.db
};

// The weak grid's colour for an error rate: pale yellow at none, deep red
// from one in two; 0xRRGGBB. Dark text reads on every one of them.
quint32 rateColour(double errorRate);

// Hanzi got wrong at least once, weakest first (ties: more mistakes, then
// code point). Letters and punctuation are counted but not listed: they
// have no codes, and every sentence holds them.
QList<WeakChar> weakest(const QList<shell::CharStat> &stats, int limit);
bool isHanzi(QChar ch);
// The codes from the shipped code lists, through the code hint's reader.
void addCodes(QList<WeakChar> *chars);

class ProgressModel
{
  public:
    static constexpr int kAverageWindow = 5;
    static constexpr int kWeakShown = 20;

    // False with the store's error when the records cannot be read; the
    // character statistics missing is no error (none yet).
    bool load(shell::UserStore &store, const QString &user, QString *error);
    // For tests and the window: the data straight.
    void setData(const QList<Test> &tests, const QList<shell::CharStat> &stats);

    void setFilter(Kind kind, Period period, const QDateTime &now);
    Kind kind() const { return m_kind; }
    Period period() const { return m_period; }

    const QList<Test> &allTests() const { return m_all; }
    const QList<Test> &shown() const { return m_shown; } // oldest first
    QList<double> series(Measure m) const;
    QList<double> average(Measure m) const;
    // Highest score, the earlier of equal ones; nothing when none is shown.
    const Test *best() const;
    const Test *latest() const;
    QString bestText() const;
    QString latestText() const;
    // A line for the window when there is nothing to draw.
    QString emptyText() const;

    const QList<WeakChar> &weak() const { return m_weak; }
    const QList<shell::CharStat> &charStats() const { return m_stats; }

    // Records, a blank line, then the character statistics; UTF-8 with a
    // byte-order mark and CR LF, as spreadsheet programs read Chinese.
    QByteArray csv(const QString &user) const;

  private:
    QList<Test> m_all, m_shown;
    QList<shell::CharStat> m_stats;
    QList<WeakChar> m_weak;
    Kind m_kind = Kind::All;
    Period m_period = Period::All;
};

// "导出": asks where, writes the file, and says when it cannot. True when written.
bool exportCsv(const ProgressModel &model, const QString &user, desktop::Prompts &prompts);

// A CSV cell: quoted when it holds a comma, quote or line end; a leading
// = + - @ gets an apostrophe so that a spreadsheet shows it as text and
// never runs it as a formula.
QString csvCell(const QString &text);

} // namespace progress
