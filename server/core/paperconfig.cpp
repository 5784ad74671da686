/*
 * Holds the paper dialog's settings and their copy in svr.cfg's OPTION section. load reads the
 * minutes, one word per flag, the whole-time switch and the PIN. dialogState turns these into
 * check-box states, and confirm does the reverse: it writes every key and keeps the cleaned paper
 * text, which load never reads. Clients are sent the stored words, not booleans, through
 * paperWords.
 */
#include "server/core/paperconfig.h"

#include <QRegularExpression>

#include "common/gbk.h"
#include "common/ini.h"
#include "common/numtext.h"
#include "common/systemerrors.h"
#include "common/textnorm.h"

#include <QFile>

#include <cmath>

namespace
{

// Per flag: its svr.cfg key, the word stored when its box is checked, the word stored when it is
// unchecked, and its caption. For pause, the checked word is NOPAUSE, not ALLOWPAUSE.
struct FlagInfo {
    const char *key, *checked, *unchecked, *caption;
};

// Indexed directly by Flag, so the rows must stay in the enum's order, one per flag below
// FlagCount.
constexpr FlagInfo kFlags[] = {
    {"lock", "LOCK", "NOLOCK", "客户端领卷后锁定设置"},
    {"sel", "ALLOWSEL", "NOSEL", "接受客户端自选文章提交成绩"},
    {"pause", "NOPAUSE", "ALLOWPAUSE", "开始后禁止暂停和停止"},
    {"filestart", "FROMRAND", "FROMSTART", "试卷随机起始点"},
    {"backspace", "NOBACKSPACE", "ALLOWBACKSPACE", "禁用BackSpace键"},
    {"checkcode", "NOCHECKCODE", "ALLOWCHECKCODE", "禁止反查汉字编码"},
    {"multi", "ALLOWMULTI", "NOMULTI", "记录同一考生多次成绩"},
};

const QString kOption = QStringLiteral("OPTION");
const QString kWholeTimeKey = QStringLiteral("wholetime");

} // namespace

QString PaperConfig::checkedWord(Flag f)
{
    return QString::fromLatin1(kFlags[f].checked);
}
QString PaperConfig::uncheckedWord(Flag f)
{
    return QString::fromLatin1(kFlags[f].unchecked);
}
QString PaperConfig::iniKey(Flag f)
{
    return QString::fromLatin1(kFlags[f].key);
}
QString PaperConfig::caption(Flag f)
{
    return QString::fromUtf8(kFlags[f].caption);
}

void PaperConfig::load()
{
    const QString file = QString::fromLatin1(kFile);
    // Read as text and converted the way the dialog's time box is, so a
    // damaged value can neither overflow nor go negative.
    minutes = parseMinutes(ReadIniText(kOption, QStringLiteral("time"), file, 200));
    for (int f = 0; f < FlagCount; ++f) {
        // A hand-edited word goes on the wire as it is, but never with a
        // character that would cut the message's fields or end the paper.
        QString word = ReadIniText(kOption, iniKey(Flag(f)), file, 200);
        // Strips '#', '$' and control characters 0 to 31, so "NO#LOCK" becomes "NOLOCK".
        word.remove(QRegularExpression(QStringLiteral("[#$\\x00-\\x1f]")));
        words[size_t(f)] = word;
    }
    // Only the exact text 1, blanks around it aside, turns the option on; any other value leaves
    // it off.
    wholeTime = ReadIniText(kOption, kWholeTimeKey, file, 200).trimmed() == QLatin1String("1");
    pin = cleanPin(ReadIniText(kOption, pinKey(), file, 200));
}

QString PaperConfig::cleanPin(const QString &typed)
{
    return lanmsg::pinFrom(typed);
}

lanmsg::PaperWords PaperConfig::paperWords() const
{
    return {words[Lock], words[Sel], words[Pause], words[FileStart], words[BackSpace], words[CheckCode]};
}

PaperConfig::DialogState PaperConfig::dialogState(const DialogState &previous) const
{
    DialogState s = previous;
    if (!text.isEmpty())
        s.paper = text;
    // A minutes value of 0 opens the box at 10, whether the stored time was 0, negative or
    // unreadable.
    s.time = minutes != 0 ? QString::number(minutes) : QStringLiteral("10");
    s.pin = pin;
    for (int f = 0; f < FlagCount; ++f) {
        const QString &w = words[size_t(f)];
        // A word matching neither form, such as an empty or hand-edited one, leaves the box as
        // previous had it.
        if (w == checkedWord(Flag(f)))
            s.checked[size_t(f)] = true;
        else if (w == uncheckedWord(Flag(f)))
            s.checked[size_t(f)] = false;
    }
    s.wholeTime = wholeTime;
    return s;
}

qint16 PaperConfig::parseMinutes(const QString &timeBox)
{
    bool ok = false;
    const double v = numtext::leadingNumber(timeBox, &ok);
    if (!ok)
        return 0;
    // For example, 12.5 gives 12 and 13.5 gives 14. After rounding, anything below 0 gives 0 and
    // anything above 32767 gives 32767.
    const double r = std::nearbyint(v); // default rounding mode: halves to even
    if (r < 0)
        return 0;
    return r > 32767 ? qint16(32767) : qint16(r);
}

QString PaperConfig::clean(const QString &box)
{
    QString s = textnorm::toFullWidth(box);
    s.replace(u'\\', QStringLiteral("、"));
    return textnorm::keepDoubleByte(textnorm::removeCrLf(s));
}

QString PaperConfig::statusText(const QString &timeBox) const
{
    if (text.isEmpty())
        return notPreparedText();
    // Only leading blanks go, so a time box of "  15" shows as 15 minutes. The character count is
    // of UTF-16 units in text.
    QString time = timeBox;
    while (time.startsWith(u' '))
        time.remove(0, 1);
    return QStringLiteral("试卷已准备， ") + QString::number(text.size()) + QStringLiteral("字，") + time +
           QStringLiteral("分钟");
}

QString PaperConfig::confirm(const DialogState &dialog)
{
    minutes = parseMinutes(dialog.time);
    // Words come from the boxes alone, so a hand-edited word in svr.cfg is replaced by its
    // canonical form on confirm.
    for (int f = 0; f < FlagCount; ++f)
        words[size_t(f)] = dialog.checked[size_t(f)] ? checkedWord(Flag(f)) : uncheckedWord(Flag(f));
    const QString file = QString::fromLatin1(kFile);
    for (int f = 0; f < FlagCount; ++f)
        WriteIniText(kOption, iniKey(Flag(f)), words[size_t(f)], file);
    // The rounded number is stored, so a box of 15.5 is saved as 16, while the returned status
    // still shows 15.5 as typed.
    WriteIniText(kOption, QStringLiteral("time"), QString::number(minutes), file);
    wholeTime = dialog.wholeTime;
    WriteIniText(kOption, kWholeTimeKey, wholeTime ? QStringLiteral("1") : QStringLiteral("0"), file);
    pin = cleanPin(dialog.pin);
    WriteIniText(kOption, pinKey(), pin, file);
    text = clean(dialog.paper);
    return statusText(dialog.time);
}

bool PaperConfig::readPaperFile(const QString &path, QString *out, QString *error)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? f.readAll() : QByteArray();
    // A read error after a good open also fails, and *out is left untouched on any failure.
    if (!opened || f.error() != QFileDevice::NoError) {
        if (error)
            *error = systemerrors::fileText(f);
        return false;
    }
    const QString all = gbk::decode(bytes);
    QString joined;
    joined.reserve(all.size());
    // Splitting at LF and dropping a trailing CR reads both LF and CRLF files. Commas and line
    // ends vanish, so a line "ab" , cd adds abcd.
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        for (QStringView piece : line.split(u',')) {
            piece = piece.trimmed();
            if (piece.size() >= 2 && piece.front() == u'"' && piece.back() == u'"')
                piece = piece.mid(1, piece.size() - 2).trimmed();
            joined += piece;
        }
    }
    *out = joined;
    return true;
}
