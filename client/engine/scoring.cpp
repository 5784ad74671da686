/*
 * Turns the practice window's counts and clock into the figures and texts it shows. Whole numbers
 * are rounded ties to even and clamped to their type: by toInt16, and by the 32-bit clamp inside
 * tick. The score goes through numtext. tick is the per-tick entry: speed, score and elapsed time
 * all come from the same time-left inputs. The closing heading, remark and rank hint are picked
 * from fixed texts.
 */
#include "client/engine/scoring.h"

#include "common/numtext.h"

#include <cmath>
#include <limits>

namespace scoring
{

qint16 toInt16(double value)
{
    const double r = std::nearbyint(value); // default rounding mode: ties to even
    // The clamp comes after rounding, so 40000.0 gives 32767 rather than a wrapped value; for
    // example 92.5 gives 92 and 93.5 gives 94.
    if (r > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    if (r < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    return qint16(r);
}

qint16 accuracy(qint64 right, qint64 wrong)
{
    // With nothing counted, 0 comes back instead of a division by zero. For example, 47 right and
    // 3 wrong give 47/50*100 = 94.
    if (right + wrong == 0)
        return 0;
    return toInt16(double(right) / double(right + wrong) * 100.0);
}

QString rateText(qint16 accuracy)
{
    return QString::number(accuracy) + u'%';
}

QString scoreText(float value)
{
    return numtext::singleText(value) + QStringLiteral("分");
}

QString speedText(qint32 speed)
{
    return QString::number(speed) + QStringLiteral("字/分钟");
}

QString elapsedText(int minutesLeft, int secondsLeft, int limitMinutes)
{
    // With a 10-minute limit and 8:45 left, minutes is 10-8-1 = 1 and seconds is 60-45 = 15,
    // giving "1分15秒". With 8:00 left, the zero branch gives "2分00秒".
    int minutes = limitMinutes - minutesLeft - 1;
    QString seconds;
    if (secondsLeft == 0) {
        minutes = limitMinutes - minutesLeft;
        seconds = QStringLiteral("00");
    } else {
        const int s = 60 - secondsLeft;
        seconds = (s < 10 ? QStringLiteral("0") : QString()) + QString::number(s);
    }
    return QString::number(minutes) + QStringLiteral("分") + seconds + QStringLiteral("秒");
}

TickFigures tick(int minutesLeft, int secondsLeft, int limitMinutes, qint64 right, qint64 wrong)
{
    const int remaining = minutesLeft * 60 + secondsLeft;
    // With a 10-minute limit and 8:45 left, 525/60 = 8.75, so elapsed is 1.25 minutes. At the very
    // start elapsed is 0, and it becomes 1 so the speed division stays defined.
    float elapsed = float(limitMinutes - remaining / 60.0);
    if (elapsed == 0.0f)
        elapsed = 1.0f;
    TickFigures f;
    // Speed counts right and wrong characters together, while the score counts only the right
    // ones; for example, 100 characters in 1.25 minutes give 80.
    const double speed = std::nearbyint(double(right + wrong) / double(elapsed));
    f.speed = speed > std::numeric_limits<qint32>::max()   ? std::numeric_limits<qint32>::max()
              : speed < std::numeric_limits<qint32>::min() ? std::numeric_limits<qint32>::min()
                                                           : qint32(speed);
    f.score = numtext::scorePerMinute(right, elapsed);
    f.elapsed = elapsedText(minutesLeft, secondsLeft, limitMinutes);
    return f;
}

QString heading(bool normalEnd)
{
    return normalEnd ? QStringLiteral("考试结束，您的成绩是：") : QStringLiteral("考试终止，您的成绩是：");
}

QString remark(float v)
{
    // The thresholds are checked from the lowest up, so the first bound the score is under picks
    // the remark; 100 or more takes the last one.
    if (v < 30)
        return QStringLiteral("革命尚未成功，同志还需努力！");
    if (v < 50)
        return QStringLiteral("欲穷千里目，更上一层楼！");
    if (v < 70)
        return QStringLiteral("放眼望百川，扬鞭追落霞！");
    if (v < 100)
        return QStringLiteral("此时此速，为风驰电掣者也！");
    return QStringLiteral("你是神行太保戴宗？呵呵！");
}

QString rankHint(int articleSource, bool normalEnd)
{
    // The hint appears only for article source 1 after a normal end; any other case gives an empty
    // string.
    return articleSource == 1 && normalEnd ? QStringLiteral("点击“排名”按钮，看看你在全国排第几名？")
                                           : QString();
}

} // namespace scoring
