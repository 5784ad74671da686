/*
 * Reads the practice options from the INI settings into a PracticeOptions, keeping each default
 * wherever a value is missing or out of range. It then builds the sound file paths under the
 * program folder from the names it read. layoutCells places the marking cells from the line width,
 * gap and cell width options. read calls derivePaths last, so a caller that later changes music,
 * cmbright or cmbwrong must call derivePaths again or the paths will be stale.
 */
#include "client/engine/practiceoptions.h"

#include "common/programfolder.h"

#include <QFileInfo>

#include <limits>
#include <optional>

namespace engine
{
namespace
{

// Leaves value at its default when the key is missing, not a number, or outside [lowest, highest].
// For example, a notesum of 0 keeps the default width.
void readInt16(const char *key, qint16 &value, int lowest = std::numeric_limits<qint16>::min(),
               int highest = std::numeric_limits<qint16>::max())
{
    if (const auto v = options::readNumber(key); v && *v >= lowest && *v <= highest)
        value = qint16(*v);
}

// A switch reads as any INI integer: 0 when missing or not a number.
qint16 readSwitch(const char *key)
{
    const qint32 v = options::readInt(key);
    // Unlike readInt16, a value outside the qint16 range gives 0 here instead of keeping the
    // default.
    return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max() ? qint16(v) : 0;
}

void readColour(const char *key, quint32 &value)
{
    value = options::readColour(key, value);
}

void readText(const char *key, QString &value, bool keepDefaultWhenEmpty)
{
    const QString t = options::readText(key);
    // With keepDefaultWhenEmpty false, an empty entry clears the field. The music name is read
    // this way, while the fonts and sound names keep their defaults.
    if (!t.isEmpty() || !keepDefaultWhenEmpty)
        value = t;
}

} // namespace

PracticeOptions PracticeOptions::read()
{
    PracticeOptions o;
    o.filestart = readSwitch(options::key::filestart);
    o.space = readSwitch(options::key::space);
    o.backspace = readSwitch(options::key::backspace);
    readColour(options::key::backcolor, o.backcolor);
    readColour(options::key::forecolor, o.forecolor);
    readColour(options::key::initcolor, o.initcolor);
    readColour(options::key::rightcolor, o.rightcolor);
    readColour(options::key::wrongcolor, o.wrongcolor);
    readColour(options::key::inputbackcolor, o.inputbackcolor);
    readColour(options::key::inputforecolor, o.inputforecolor);
    readText(options::key::font1, o.font1, true);
    readText(options::key::font2, o.font2, true);
    // Up to the largest point size the text boxes accept; "inf" or 1e30 would
    // overflow the pixel size the window derives from it.
    bool ok = false;
    const float size = options::readText(options::key::textsize).trimmed().toFloat(&ok);
    if (ok && size > 0.0f && size <= kMaxTextSize)
        o.textsize = size;
    // A line needs at least one cell and there are 38: other widths would
    // divide by zero or colour cells that do not exist.
    readInt16(options::key::notesum, o.notesum, 1, kCellCount);
    readInt16(options::key::notegap, o.notegap);
    readInt16(options::key::notewidth, o.notewidth);
    o.optmusic = readSwitch(options::key::optmusic);
    readText(options::key::music, o.music, false);
    o.optsound = readSwitch(options::key::optsound);
    readText(options::key::cmbright, o.cmbright, true);
    readText(options::key::cmbwrong, o.cmbwrong, true);
    o.checkcode = readSwitch(options::key::checkcode);
    // bannerPath is set only when the file exists, so otherwise it keeps its default.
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
        // Cells from notesum on stay hidden, and their left and width stay zero from the
        // value-initialised array.
        cells[size_t(i)].visible = i < o.notesum;
        if (i < o.notesum) {
            // With a gap of 300, the first three cells sit at 2200, 2500 and 2800.
            cells[size_t(i)].left = 2200 + i * o.notegap;
            cells[size_t(i)].width = o.notewidth;
        }
    }
    return cells;
}

} // namespace engine
