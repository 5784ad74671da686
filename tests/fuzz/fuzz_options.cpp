// Any bytes as options.cfg in a program folder of this process. The practice
// window's options stay usable whatever the file holds: 1 to 38 mark cells, a
// font size the window can draw, no empty font or sound name; a value that is
// not a number keeps its default; and the sizes the settings dialog writes
// into the damaged file read back as written.
#include "client/engine/practiceoptions.h"
#include "client/options/optionsfile.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{

namespace key = options::key;
namespace defaults = options::defaults;

void checkUsable(const engine::PracticeOptions &o)
{
    FUZZ_EXPECT(o.notesum >= 1 && o.notesum <= engine::kCellCount);
    int visible = 0;
    for (const engine::MarkCell &c : engine::layoutCells(o))
        visible += c.visible ? 1 : 0;
    FUZZ_EXPECT(visible == o.notesum);
    FUZZ_EXPECT(std::isfinite(o.textsize) && o.textsize > 0.0f && o.textsize <= engine::kMaxTextSize);
    FUZZ_EXPECT(!o.font1.isEmpty() && !o.font2.isEmpty() && !o.cmbright.isEmpty() && !o.cmbwrong.isEmpty());
}

// A size that is not a number keeps its default; a switch is off.
void checkDefaults(const engine::PracticeOptions &o)
{
    const struct {
        const char *key;
        qint64 value, fallback;
    } numbers[] = {
        {key::notegap, o.notegap, defaults::notegap},
        {key::notewidth, o.notewidth, defaults::notewidth},
        // Switches that are missing or not a number are off.
        {key::optmusic, o.optmusic, 0},
        {key::optsound, o.optsound, 0},
        {key::checkcode, o.checkcode, 0},
        {key::filestart, o.filestart, 0},
        {key::backcolor, o.backcolor, defaults::backcolor},
        {key::inputforecolor, o.inputforecolor, 0},
    };
    for (const auto &n : numbers) {
        const auto stored = options::readNumber(n.key);
        if (!stored)
            FUZZ_EXPECT(n.value == n.fallback);
        if (stored && *stored >= -32768 && *stored <= 32767)
            FUZZ_EXPECT(qint16(n.value) == qint16(*stored));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    programfolder::setPath(home.path());
    {
        QFile f(programfolder::file(QString::fromLatin1(options::kFile)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }

    const engine::PracticeOptions o = engine::PracticeOptions::read();
    checkUsable(o);
    checkDefaults(o);

    // The settings dialog's "大" row, written over whatever was there.
    options::write(key::textsize, numtext::singleText(26.25f));
    options::write(key::notesum, QStringLiteral("17"));
    const engine::PracticeOptions after = engine::PracticeOptions::read();
    FUZZ_EXPECT(after.textsize == 26.25f && after.notesum == 17);
    checkUsable(after);
    return 0;
}
