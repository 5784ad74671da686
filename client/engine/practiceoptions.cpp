#include "client/engine/practiceoptions.h"

#include "common/ini.h"
#include "common/programfolder.h"

#include <QFileInfo>

#include <limits>
#include <optional>

namespace engine
{
namespace
{

const QString kSection = QStringLiteral("OPTION");

// The key's leading integer, or nothing when the value does not start with one.
std::optional<qint64> readNumber(const char *key)
{
    const QString t =
        ReadIniText(kSection, QString::fromLatin1(key), QString::fromLatin1(PracticeOptions::kFile));
    qsizetype i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t'))
        ++i;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i >= t.size() || t[i] < u'0' || t[i] > u'9')
        return std::nullopt;
    return ini::leadingInt(t);
}

void readInt16(const char *key, qint16 &value, int lowest = std::numeric_limits<qint16>::min(),
               int highest = std::numeric_limits<qint16>::max())
{
    if (const auto v = readNumber(key); v && *v >= lowest && *v <= highest)
        value = qint16(*v);
}

void readColour(const char *key, quint32 &value)
{
    if (const auto v = readNumber(key))
        value = quint32(qint32(*v));
}

void readText(const char *key, QString &value, bool keepDefaultWhenEmpty)
{
    const QString t =
        ReadIniText(kSection, QString::fromLatin1(key), QString::fromLatin1(PracticeOptions::kFile));
    if (!t.isEmpty() || !keepDefaultWhenEmpty)
        value = t;
}

} // namespace

PracticeOptions PracticeOptions::read()
{
    PracticeOptions o;
    readInt16("filestart", o.filestart);
    readInt16("space", o.space);
    readInt16("backspace", o.backspace);
    readColour("backcolor", o.backcolor);
    readColour("forecolor", o.forecolor);
    readColour("initcolor", o.initcolor);
    readColour("rightcolor", o.rightcolor);
    readColour("wrongcolor", o.wrongcolor);
    readColour("inputbackcolor", o.inputbackcolor);
    readColour("inputforecolor", o.inputforecolor);
    readText("font1", o.font1, true);
    readText("font2", o.font2, true);
    bool ok = false;
    const float size =
        ReadIniText(kSection, QStringLiteral("textsize"), QString::fromLatin1(kFile)).trimmed().toFloat(&ok);
    if (ok && size > 0.0f)
        o.textsize = size;
    // A line needs at least one cell and there are 38: other widths would
    // divide by zero or colour cells that do not exist.
    readInt16("notesum", o.notesum, 1, kCellCount);
    readInt16("notegap", o.notegap);
    readInt16("notewidth", o.notewidth);
    readInt16("optmusic", o.optmusic);
    readText("music", o.music, false);
    readInt16("optsound", o.optsound);
    readText("cmbright", o.cmbright, true);
    readText("cmbwrong", o.cmbwrong, true);
    readInt16("checkcode", o.checkcode);
    const QString banner = programfolder::file(QStringLiteral("about/images/banner.self"));
    if (QFileInfo::exists(banner))
        o.bannerPath = banner;
    o.derivePaths();
    return o;
}

void PracticeOptions::derivePaths()
{
    musicPath = programfolder::file(QStringLiteral("music/") + music);
    rightSoundPath = programfolder::file(QStringLiteral("music/right/") + cmbright);
    wrongSoundPath = programfolder::file(QStringLiteral("music/wrong/") + cmbwrong);
    stopSoundPath = programfolder::file(QStringLiteral("music/else/stop.wav"));
}

std::array<MarkCell, kCellCount> layoutCells(const PracticeOptions &o)
{
    std::array<MarkCell, kCellCount> cells{};
    for (int i = 0; i < kCellCount; ++i) {
        cells[size_t(i)].visible = i < o.notesum;
        if (i < o.notesum) {
            cells[size_t(i)].left = 2200 + i * o.notegap;
            cells[size_t(i)].width = o.notewidth;
        }
    }
    return cells;
}

} // namespace engine
