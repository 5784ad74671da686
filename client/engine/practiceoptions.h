#pragma once
// The [OPTION] section of options.cfg as the practice window holds it, and
// what applying it sets on the window. A switch (0/1/2) that is missing, empty
// or not a number reads 0, as every INI integer does; any other key takes its
// default, so a damaged file never stops the client. A default-constructed
// PracticeOptions is what an empty file reads as.

#include "client/options/optionsfile.h"

#include <QString>

#include <array>

namespace engine
{

inline constexpr int kCellCount = 38;
// The largest font size (points) the comparison and input boxes take.
inline constexpr float kMaxTextSize = 2160.0f;

// Colours are kept as stored: red in the low byte, then green, then blue
// (0x00BBGGRR). toRgb gives 0xRRGGBB for the window's colour class.
constexpr quint32 toRgb(quint32 bgr)
{
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

struct PracticeOptions {
    static constexpr auto kFile = options::kFile;

    qint16 filestart = 0;
    qint16 space = 0;
    qint16 backspace = 0;
    quint32 backcolor = options::defaults::backcolor;
    quint32 forecolor = options::defaults::forecolor;
    quint32 initcolor = options::defaults::initcolor;
    quint32 rightcolor = options::defaults::rightcolor;
    quint32 wrongcolor = options::defaults::wrongcolor;
    quint32 inputbackcolor = options::defaults::inputbackcolor;
    quint32 inputforecolor = options::defaults::inputforecolor;
    QString font1 = options::defaults::font();
    QString font2 = options::defaults::font();
    float textsize = options::defaults::textsize;
    qint16 notesum = options::defaults::notesum;
    qint16 notegap = options::defaults::notegap;
    qint16 notewidth = options::defaults::notewidth;
    qint16 optmusic = 0;
    QString music;
    qint16 optsound = 0;
    QString cmbright = options::defaults::rightSound();
    QString cmbwrong = options::defaults::wrongSound();
    qint16 checkcode = 0;

    // Derived when applied.
    QString musicPath;      // music/<music>
    QString rightSoundPath; // music/right/<cmbright>
    QString wrongSoundPath; // music/wrong/<cmbwrong>
    QString stopSoundPath;  // music/else/stop.wav
    // about/images/banner.self when it exists, else empty.
    QString bannerPath;

    // ReadOption: options.cfg in the program folder.
    static PracticeOptions read();
    // The sound paths, resolved in the program folder.
    void derivePaths();
};

// One mark cell as SetOption lays it out (twips).
struct MarkCell {
    int left = 0;
    int top = 2160;
    int width = 0;
    bool visible = false;
};
std::array<MarkCell, kCellCount> layoutCells(const PracticeOptions &o);

} // namespace engine
