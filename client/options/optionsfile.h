#pragma once
// The [OPTION] section of options.cfg: its keys, their shipped defaults and
// the readers and writer every part of the client uses, so the practice
// window and the settings form can never disagree on a name or a default.

#include <QString>

#include <optional>

namespace options
{

inline constexpr auto kFile = "options.cfg";
inline constexpr auto kSection = "OPTION";

// The keys, as written in the file.
namespace key
{
inline constexpr auto filestart = "filestart";
inline constexpr auto space = "space";
inline constexpr auto backspace = "backspace";
inline constexpr auto backcolor = "backcolor";
inline constexpr auto forecolor = "forecolor";
inline constexpr auto initcolor = "initcolor";
inline constexpr auto rightcolor = "rightcolor";
inline constexpr auto wrongcolor = "wrongcolor";
inline constexpr auto inputbackcolor = "inputbackcolor";
inline constexpr auto inputforecolor = "inputforecolor";
inline constexpr auto font1 = "font1";
inline constexpr auto font2 = "font2";
inline constexpr auto fontsize = "fontsize";
inline constexpr auto textsize = "textsize";
inline constexpr auto notesum = "notesum";
inline constexpr auto notegap = "notegap";
inline constexpr auto notewidth = "notewidth";
inline constexpr auto optmusic = "optmusic";
inline constexpr auto music = "music";
inline constexpr auto optsound = "optsound";
inline constexpr auto cmbright = "cmbright";
inline constexpr auto cmbwrong = "cmbwrong";
inline constexpr auto checkcode = "checkcode";
} // namespace key

// What "恢复默认" restores, and what a missing or unreadable colour, font,
// sound file or size value stands for (the window cannot do without one).
// The 0/1/2 switches are different: a missing one reads 0 like any INI
// integer, as the settings dialog reads it too; the 1s the program ships
// with live in the delivered options.cfg.
// Colours are 0x00BBGGRR as the file keeps them.
namespace defaults
{
inline constexpr quint32 backcolor = 14926498;
inline constexpr quint32 forecolor = 64;
inline constexpr quint32 initcolor = 65280;
inline constexpr quint32 rightcolor = 16744448;
inline constexpr quint32 wrongcolor = 12615935;
inline constexpr quint32 inputbackcolor = 16777215;
inline constexpr quint32 inputforecolor = 0;
// A font a Linux desktop has (the program is installed with the Noto CJK
// fonts), of the Song style the Windows default 宋体 has.
inline QString font()
{
    return QStringLiteral("Noto Serif CJK SC");
}
inline constexpr float textsize = 21.75f;
inline constexpr qint16 notesum = 21;
inline constexpr qint16 notegap = 435;
inline constexpr qint16 notewidth = 439;
inline constexpr qint16 optmusic = 1;
inline constexpr qint16 optsound = 1;
inline QString rightSound()
{
    return QStringLiteral("click.wav");
}
inline QString wrongSound()
{
    return QStringLiteral("wa.wav");
}
} // namespace defaults

// The stored text, as the INI rules read it (empty when missing).
QString readText(const char *key);
// The stored number as the INI integer rule reads it (0 when none).
qint32 readInt(const char *key);
// The value's leading integer, or nothing when it does not start with one
// (blanks, then an optional sign, then a digit): a damaged value is told
// apart from a stored 0, so it can take its default.
std::optional<qint64> readNumber(const char *key);
// A stored colour, or fallback when the value does not start with a number.
quint32 readColour(const char *key, quint32 fallback);
// Writes one key in place, keeping the rest of the file byte for byte.
void write(const char *key, const QString &value);

// The web service the Internet features and the updater talk to: [WEB] base
// of options.cfg (a school points its machines at its own websvc there), else
// the project's websvc on this machine. Never ends in "/", so paths append.
inline constexpr auto kWebSection = "WEB";
inline constexpr auto kWebBaseKey = "base";
inline QString defaultWebBase()
{
    return QStringLiteral("http://127.0.0.1:8080");
}
QString webBaseAddress();

} // namespace options
