/*
 * Turns a user's stored test records and character statistics into what the progress view shows.
 * ProgressModel::load reads both from the UserStore and parses each row with testFromRecord.
 * setData ranks the weakest characters and resets the filter to all kinds and periods, so a caller
 * wanting a filter calls setFilter after loading; load then fills in pinyin and wubi codes.
 * series, average, best and latest read only the filtered list, while csv always exports every
 * test and every statistic.
 */
#include "client/shell/core/progress.h"

#include "client/engine/codehint.h"
#include "client/shell/core/userstore.h"
#include "common/numtext.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace progress
{

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Local:
        return QStringLiteral("自选");
    case Kind::Internet:
        return QStringLiteral("互联网");
    case Kind::Paper:
        return QStringLiteral("试卷");
    default:
        // Kind::All lands here.
        return QStringLiteral("全部");
    }
}

QString periodText(Period p)
{
    switch (p) {
    case Period::Week:
        return QStringLiteral("最近一周");
    case Period::Month:
        return QStringLiteral("最近一个月");
    case Period::Year:
        return QStringLiteral("最近一年");
    default:
        return QStringLiteral("全部");
    }
}

QString measureText(Measure m)
{
    switch (m) {
    case Measure::Speed:
        return QStringLiteral("速度");
    case Measure::Accuracy:
        return QStringLiteral("正确率");
    default:
        return QStringLiteral("成绩");
    }
}

QString measureUnit(Measure m)
{
    switch (m) {
    case Measure::Speed:
        return QStringLiteral("字/分钟");
    case Measure::Accuracy:
        return QStringLiteral("%");
    default:
        return QStringLiteral("分");
    }
}

double valueOf(const Test &t, Measure m)
{
    switch (m) {
    case Measure::Speed:
        return t.speed;
    case Measure::Accuracy:
        return t.accuracy;
    default:
        // Measure::Score lands here.
        return t.score;
    }
}

Kind kindOfArticle(const QString &article)
{
    // The names the practice window gives: an Internet article ends in
    // "(网)", a LAN paper is "内网试卷".
    if (article.endsWith(QStringLiteral("(网)")))
        return Kind::Internet;
    if (article == QStringLiteral("内网试卷"))
        return Kind::Paper;
    // Any other name, an empty one included, counts as a local article.
    return Kind::Local;
}

Test testFromRecord(const QStringList &cells)
{
    Test t;
    // A short row reads its missing cells as empty strings instead of failing.
    const auto cell = [&](int i) { return i < cells.size() ? cells[i] : QString(); };
    t.whenText = cell(0);
    // A date text in any other shape leaves when invalid, and setFilter then keeps the test only
    // under Period::All.
    t.when = QDateTime::fromString(t.whenText, QStringLiteral("yyyy/M/d H:mm:ss"));
    t.score = numtext::leadingNumber(cell(2));
    t.speed = numtext::leadingNumber(cell(3));
    t.accuracy = numtext::leadingNumber(cell(6));
    t.article = cell(7);
    t.kind = kindOfArticle(t.article);
    return t;
}

// Values 2, 4, 6, 8 with window 3 give 2, 3, 4, 6. The first entries average what exists so far,
// later ones the last window values.
QList<double> movingAverage(const QList<double> &values, int window)
{
    QList<double> out;
    out.reserve(values.size());
    double sum = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        sum += values[i];
        if (i >= window)
            sum -= values[i - window];
        out.append(sum / double(std::min<qsizetype>(i + 1, window)));
    }
    return out;
}

double weakness(quint32 typed, quint32 wrong)
{
    // One wrong in one typed gives 2/11 ≈ 0.18, three in three gives 4/13 ≈ 0.31, and forty in two
    // hundred gives 41/210 ≈ 0.20. wrong is capped at typed, so the score never passes that of
    // every try being wrong.
    return (double(std::min(wrong, typed)) + kPriorWrong) / (double(typed) + kPriorTyped);
}

quint32 rateColour(double errorRate)
{
    // A rate of 0.25 gives t = 0.5, halfway between the two colours; every rate from 0.5 up maps
    // to the end colour.
    const double t = std::clamp(errorRate / 0.5, 0.0, 1.0);
    // From #fff3c4 to #f0785a.
    const auto mix = [t](int a, int b) { return quint32(std::lround(a + (b - a) * t)); };
    // Each channel is mixed and rounded on its own, then packed as 0xRRGGBB.
    return mix(0xff, 0xf0) << 16 | mix(0xf3, 0x78) << 8 | mix(0xc4, 0x5a);
}

bool isHanzi(QChar ch)
{
    const char16_t c = ch.unicode();
    // Only the unified ideographs, extension A and the compatibility ideographs. A QChar is one
    // UTF-16 unit, so ideographs outside the basic plane never match.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

QList<WeakChar> weakest(const QList<shell::CharStat> &stats, int limit)
{
    struct Ranked {
        double weakness;
        const shell::CharStat *stat;
    };
    QList<Ranked> ranked;
    // Requiring typed > 0 also keeps the errorRate division below from dividing by zero.
    for (const shell::CharStat &s : stats)
        if (s.wrong > 0 && s.typed > 0 && isHanzi(s.ch))
            ranked.append({weakness(s.typed, s.wrong), &s});
    // Higher weakness first; on equal weakness the character with more mistakes comes first, then
    // the lower code point, so the order never depends on the input order.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.weakness != b.weakness)
            return a.weakness > b.weakness;
        if (a.stat->wrong != b.stat->wrong)
            return a.stat->wrong > b.stat->wrong;
        return a.stat->ch < b.stat->ch;
    });
    QList<WeakChar> out;
    for (const Ranked &r : ranked) {
        if (out.size() >= limit)
            break;
        const shell::CharStat &s = *r.stat;
        // errorRate is the plain capped rate without the prior; pinyin and wubi stay empty until
        // addCodes.
        out.append(
            {s.ch, s.typed, s.wrong, double(std::min(s.wrong, s.typed)) / s.typed, s.confusions, {}, {}});
    }
    return out;
}

void addCodes(QList<WeakChar> *chars)
{
    for (WeakChar &w : *chars) {
        // Each character is looked up on its own, and its fields take whatever the hint holds,
        // empty or not.
        const codehint::Hint h = codehint::find(QString(w.ch));
        w.pinyin = h.pinyin;
        w.wubi = h.wubi;
    }
}

// ---- model

bool ProgressModel::load(shell::UserStore &store, const QString &user, QString *error)
{
    QList<QStringList> rows;
    // The statistics are read only after the records succeed; either read failing leaves the model
    // unchanged.
    if (!store.readRecords(user, &rows)) {
        *error = store.lastError();
        return false;
    }
    QList<Test> tests;
    tests.reserve(rows.size());
    for (const QStringList &r : rows)
        tests.append(testFromRecord(r));
    QList<shell::CharStat> stats;
    if (!store.readCharStats(user, &stats)) {
        *error = store.lastError();
        return false;
    }
    setData(tests, stats);
    // Codes are added only here, so data given straight to setData carries no pinyin or wubi.
    addCodes(&m_weak);
    return true;
}

void ProgressModel::setData(const QList<Test> &tests, const QList<shell::CharStat> &stats)
{
    m_all = tests;
    m_stats = stats;
    m_weak = weakest(m_stats, kWeakShown);
    m_shown = m_all;
    m_kind = Kind::All;
    m_period = Period::All;
}

void ProgressModel::setFilter(Kind kind, Period period, const QDateTime &now)
{
    m_kind = kind;
    m_period = period;
    // from stays invalid for Period::All, which turns the date test below off.
    QDateTime from;
    switch (period) {
    case Period::Week:
        from = now.addDays(-7);
        break;
    case Period::Month:
        from = now.addMonths(-1);
        break;
    case Period::Year:
        from = now.addYears(-1);
        break;
    default:
        break;
    }
    // The filter always starts again from m_all, so filters never stack.
    m_shown.clear();
    for (const Test &t : m_all) {
        if (kind != Kind::All && t.kind != kind)
            continue;
        // A record whose date cannot be read belongs to no period but the whole.
        if (from.isValid() && (!t.when.isValid() || t.when < from))
            continue;
        m_shown.append(t);
    }
}

QList<double> ProgressModel::series(Measure m) const
{
    QList<double> out;
    out.reserve(m_shown.size());
    for (const Test &t : m_shown)
        out.append(valueOf(t, m));
    return out;
}

QList<double> ProgressModel::average(Measure m) const
{
    return movingAverage(series(m), kAverageWindow);
}

const Test *ProgressModel::best() const
{
    // The returned pointer points into m_shown and lasts only until the next setFilter or setData.
    const Test *b = nullptr;
    for (const Test &t : m_shown)
        if (!b || t.score > b->score)
            b = &t;
    return b;
}

const Test *ProgressModel::latest() const
{
    return m_shown.isEmpty() ? nullptr : &m_shown.back();
}

namespace
{

QString number(double v)
{
    // Up to seven significant digits with no trailing zeros: 92.5 prints as 92.5, 96 as 96.
    return QString::number(v, 'g', 7);
}

QString describe(const Test &t)
{
    return t.whenText + QStringLiteral("  成绩 ") + number(t.score) + QStringLiteral("分  速度 ") +
           number(t.speed) + QStringLiteral("字/分钟  正确率 ") + number(t.accuracy) +
           QStringLiteral("%  《") + t.article + QStringLiteral("》");
}

} // namespace

QString ProgressModel::bestText() const
{
    const Test *b = best();
    return b ? QStringLiteral("最好成绩：") + describe(*b) : QString();
}

QString ProgressModel::latestText() const
{
    const Test *l = latest();
    return l ? QStringLiteral("最近一次：") + describe(*l) : QString();
}

QString ProgressModel::emptyText() const
{
    // Checked first, so a user with no records at all gets the fuller hint rather than the filter
    // message.
    if (m_all.isEmpty())
        return QStringLiteral("还没有测试记录。做完一次测试，这里就会画出你的成绩。");
    if (m_shown.isEmpty())
        return QStringLiteral("这个类型和时间段里没有测试记录。");
    return {};
}

QString csvCell(const QString &text)
{
    QString t = text;
    // "-5" becomes '-5, and "=a,b" becomes "'=a,b" in quotes: the apostrophe comes first, then the
    // quoting, and any inner quote is doubled.
    if (!t.isEmpty() && (t[0] == u'=' || t[0] == u'+' || t[0] == u'-' || t[0] == u'@'))
        t.prepend(u'\'');
    if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
        t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return t;
}

QByteArray ProgressModel::csv(const QString &user) const
{
    QStringList lines;
    const auto line = [&](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted.append(csvCell(c));
        lines.append(quoted.join(u','));
    };
    line({user + QStringLiteral("的成绩记录")});
    line({QStringLiteral("测试日期"), QStringLiteral("类型"), QStringLiteral("成绩"), QStringLiteral("速度"),
          QStringLiteral("正确率"), QStringLiteral("测试文章")});
    // m_all, not m_shown: the export ignores the current filter.
    for (const Test &t : m_all)
        line({t.whenText, kindText(t.kind), number(t.score), number(t.speed), number(t.accuracy), t.article});
    // An empty line between the two tables.
    lines.append(QString());
    line({user + QStringLiteral("的字符统计")});
    line({QStringLiteral("字"), QStringLiteral("打过"), QStringLiteral("打错"), QStringLiteral("错误率"),
          QStringLiteral("常打成")});
    // The sort works on a copy, so charStats keeps its stored order.
    QList<shell::CharStat> stats = m_stats;
    std::sort(stats.begin(), stats.end(), [](const auto &a, const auto &b) { return a.ch < b.ch; });
    for (const shell::CharStat &s : stats) {
        QStringList instead;
        for (const auto &[ch, times] : s.confusions)
            instead.append(QString(ch) + QStringLiteral("×") + QString::number(times));
        // No typed characters gives 0% rather than a division by zero.
        const double rate = s.typed ? 100.0 * std::min(s.wrong, s.typed) / s.typed : 0.0;
        line({QString(s.ch), QString::number(s.typed), QString::number(s.wrong),
              QString::number(rate, 'f', 1) + u'%', instead.join(u' ')});
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool exportCsv(const ProgressModel &model, const QString &user, desktop::Prompts &prompts)
{
    const QString path =
        prompts.saveFileName(QStringLiteral("导出成绩和字符统计"), user + QStringLiteral("的进步.csv"),
                             QStringLiteral("CSV文件(*.csv)"));
    // An empty path means the user cancelled; nothing is written and no message is shown.
    if (path.isEmpty())
        return false;
    QSaveFile f(path);
    // QSaveFile keeps an existing file untouched unless the whole write commits.
    if (!f.open(QIODevice::WriteOnly) || f.write(model.csv(user)) < 0 || !f.commit()) {
        prompts.message(desktop::Icon::Error, QStringLiteral("错误"),
                        QStringLiteral("无法写入文件“") + path + QStringLiteral("”。请换一个文件夹再试。"));
        return false;
    }
    return true;
}

} // namespace progress
