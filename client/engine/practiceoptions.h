#pragma once
// The [OPTION] section of options.cfg as the practice window holds it, and
// what applying it sets on the window. A key that is missing, empty or not a
// number takes its default, so a damaged file never stops the client.

#include <QString>

#include <array>

namespace engine
{

inline constexpr int kCellCount = 38;

// Colours are kept as stored: red in the low byte, then green, then blue
// (0x00BBGGRR). toRgb gives 0xRRGGBB for the window's colour class.
constexpr quint32 toRgb(quint32 bgr)
{
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

struct PracticeOptions {
    static constexpr auto kFile = "options.cfg";

    qint16 filestart = 0;
    qint16 space = 0;
    qint16 backspace = 0;
    quint32 backcolor = 14926498;
    quint32 forecolor = 64;
    quint32 initcolor = 65280;
    quint32 rightcolor = 16744448;
    quint32 wrongcolor = 12615935;
    quint32 inputbackcolor = 16777215;
    quint32 inputforecolor = 0;
    QString font1 = QStringLiteral("宋体");
    QString font2 = QStringLiteral("宋体");
    float textsize = 21.75f;
    qint16 notesum = 21;
    qint16 notegap = 435;
    qint16 notewidth = 439;
    qint16 optmusic = 1;
    QString music;
    qint16 optsound = 1;
    QString cmbright = QStringLiteral("click.wav");
    QString cmbwrong = QStringLiteral("wa.wav");
    qint16 checkcode = 1;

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
