/*
 * Decides whether a decoded rank record could have come from the client and, if so, turns its text
 * fields into a CheckedResult. checkRecord works in a fixed order: shape checks on fixed fields
 * and lengths, the article's presence, strict parsing of every figure, then checks that right,
 * wrong, accuracy, time, speed and score agree with each other. Each check that fails returns at
 * once through refuse, with a sentence for the pupil. Success returns the result with an empty
 * refusal. The helpers hold no state.
 */
#include "websvc/core/rankcheck.h"

#include "common/numtext.h"

#include <QRegularExpression>

#include <cmath>

namespace websvc
{

namespace
{

// Accepts only bare decimal digits: no sign, no spaces and no leading zeros, so "007" and "-1" are
// refused while "0" passes. At most nine digits are allowed, so toInt cannot overflow an int. A
// value above max gives nothing.
std::optional<int> wholeNumber(const QString &text, int max)
{
    static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]{0,8})$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int v = text.toInt();
    return v <= max ? std::optional(v) : std::nullopt;
}

// Any C0 control character or DEL counts, so a tab or line break inside any field makes the record
// malformed.
bool hasControl(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// The client's elapsed minutes: limit − remaining ÷ 60 in single precision,
// and never 0.
float elapsedMinutes(int limitMinutes, int elapsedSeconds)
{
    // Example: a limit of 50 and 125 s used give remaining 2875, and 2875 / 60.0 = 47.9166…, so e
    // ≈ 2.0833. Replacing 0 with 1 keeps the later divisions by e finite.
    const int remaining = limitMinutes * 60 - elapsedSeconds;
    float e = float(limitMinutes - remaining / 60.0);
    return e == 0.0f ? 1.0f : e;
}

// Whether some count within slack of the final one gives the shown figure.
template <typename Figure> bool reachable(int finalCount, int slack, Figure matches)
{
    // Counts below zero are skipped. With slack 0, only finalCount itself is tried.
    for (int c = std::max(0, finalCount - slack); c <= finalCount + slack; ++c)
        if (matches(c))
            return true;
    return false;
}

CheckOutcome refuse(const QString &why)
{
    return {std::nullopt, why};
}

} // namespace

CheckOutcome checkRecord(const rank::RankRecord &record, const Article *article,
                         std::optional<qsizetype> articleLength)
{
    // A kind other than "1", a mark other than "X", any non-empty spare field or a control
    // character in any field all count as the same malformed record.
    const QString malformed = QStringLiteral("成绩记录的格式不对。");
    if (record.kind != u"1" || record.mark != u"X")
        return refuse(malformed);
    for (const QString &s : record.spare)
        if (!s.isEmpty())
            return refuse(malformed);
    for (const QString &s : record.fields())
        if (hasControl(s))
            return refuse(malformed);
    // The name must have non-space content, but its length limit applies before trimming.
    if (record.userName.trimmed().isEmpty() || record.userName.size() > 32)
        return refuse(QStringLiteral("姓名不能为空，也不能超过32个字。"));
    if (record.location.size() > 20 || record.systemUser.size() > 64 || record.computerName.size() > 64 ||
        record.localIp.size() > 64)
        return refuse(malformed);
    // Only the shape of the end time is checked, not whether its numbers form a real moment.
    static const QRegularExpression endTime(
        QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2}$"));
    if (!endTime.match(record.endTime).hasMatch())
        return refuse(malformed);

    if (!article)
        return refuse(QStringLiteral("这篇文章不在排名之列（文章编号未知）。"));

    CheckedResult r;
    const auto right = wholeNumber(record.rightCount, 1000000);
    const auto wrong = wholeNumber(record.wrongCount, 1000000);
    const auto speed = wholeNumber(record.speed, 32767);
    const auto deletes = wholeNumber(record.deleteCount, 3);
    static const QRegularExpression rate(QStringLiteral("^(0|[1-9][0-9]{0,2})%$"));
    static const QRegularExpression score(QStringLiteral("^(0|[1-9][0-9]{0,5})(\\.[0-9])?$"));
    static const QRegularExpression elapsed(QStringLiteral("^(0|[1-9][0-9]{0,4})分([0-5][0-9])秒$"));
    const auto rateMatch = rate.match(record.accuracy);
    const auto scoreMatch = score.match(record.score);
    const auto elapsedMatch = elapsed.match(record.elapsed);
    if (!right || !wrong || !speed || !deletes || !rateMatch.hasMatch() || !scoreMatch.hasMatch() ||
        !elapsedMatch.hasMatch())
        return refuse(QStringLiteral("成绩记录中的数字不对。"));
    r.right = *right;
    r.wrong = *wrong;
    r.speed = *speed;
    r.deleteCount = *deletes;
    r.accuracy = rateMatch.captured(1).toInt();
    // Example: "85.5" gives 85 × 10 + 5 = 855, and "36" gives 360. The pattern allows one decimal
    // digit at most.
    r.scoreTenths = scoreMatch.captured(1).toInt() * 10 +
                    (scoreMatch.captured(2).isEmpty() ? 0 : scoreMatch.captured(2).mid(1).toInt());
    // Example: "12分05秒" gives 12 × 60 + 5 = 725 seconds. The pattern keeps the seconds between 00
    // and 59.
    r.elapsedSeconds = elapsedMatch.captured(1).toInt() * 60 + elapsedMatch.captured(2).toInt();
    r.elapsedText = record.elapsed;
    r.name = record.userName.trimmed();
    r.location = record.location.trimmed();

    const QString inconsistent = QStringLiteral("成绩记录中的数字前后不符。");
    const int typed = r.right + r.wrong;
    if (typed == 0 || r.scoreTenths == 0)
        return refuse(QStringLiteral("没有成绩可以提交。"));
    // Accuracy must equal right ÷ typed as a percentage rounded to the nearest whole number.
    // Example: 97 right and 3 wrong must show 97%.
    if (r.accuracy != int(std::nearbyint(double(r.right) / double(typed) * 100.0)))
        return refuse(inconsistent);
    if (r.accuracy < 50)
        return refuse(QStringLiteral("正确率低于50%，此次成绩无效。"));
    const int limit = article->limitMinutes();
    if (r.elapsedSeconds == 0 || r.elapsedSeconds > limit * 60)
        return refuse(inconsistent);
    // A test that ran out of time ended on a tick: its figures are exact.
    // One that ended by completing the text ended between ticks.
    const bool timedOut = r.elapsedSeconds == limit * 60;
    // A text completed before the limit cannot be more than five characters longer than the
    // article.
    if (!timedOut && articleLength && typed > *articleLength + 5)
        return refuse(inconsistent);
    const int slack = timedOut ? 0 : kLastSecondCharacters;
    const float e = elapsedMinutes(limit, r.elapsedSeconds);
    const bool speedFits =
        reachable(typed, slack, [&](int n) { return int(std::nearbyint(double(n) / double(e))) == r.speed; });
    const bool scoreFits = reachable(r.right, slack, [&](int n) {
        return std::lround(double(numtext::scorePerMinute(n, e)) * 10.0) == r.scoreTenths;
    });
    // The score, in tenths, may exceed the speed by at most half a point.
    if (!speedFits || !scoreFits || r.scoreTenths > r.speed * 10 + 5)
        return refuse(inconsistent);
    if (r.speed > kMaxHumanSpeed)
        return refuse(QStringLiteral("速度超出了人所能及的范围。"));
    return {r, QString()};
}

} // namespace websvc
