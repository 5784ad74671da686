#pragma once
// INI files in GBK, read and written with the rules of the Windows profile
// functions the product was designed around: section and key names match
// without regard to case, a missing file, section or key reads as 0 or empty
// text, text values are cut to a byte limit without splitting a character,
// and writing one key leaves every other byte of the file as it was.

#include <QString>
#include <QStringView>

namespace ini
{

constexpr int kDefaultTextLimit = 199;

// Path-based operations (any file).
qint32 readInt(const QString &path, QStringView section, QStringView key);
QString readText(const QString &path, QStringView section, QStringView key, int maxBytes = kDefaultTextLimit);
// Creates file, section and key as needed. Returns false when the file could
// not be written (callers of the product's operations ignore it).
bool writeText(const QString &path, QStringView section, QStringView key, QStringView value);

// The leading decimal integer of a text (blanks and one sign allowed before
// the digits); 0 when there is none. Saturates at the 32-bit range.
qint32 leadingInt(QStringView text);
// The same number as wide as it is written, capped at kWideCap: a value past
// any integer type the callers hold still reads as past it.
inline constexpr qint64 kWideCap = qint64(1) << 40;
qint64 leadingWide(QStringView text);

} // namespace ini

// The product's operations: the file is a bare name in the program folder
// (read-only program folders: see programfolder::writablePath).
qint32 ReadIniInt(const QString &section, const QString &key, const QString &file);
QString ReadIniText(const QString &section, const QString &key, const QString &file,
                    int maxBytes = ini::kDefaultTextLimit);
void WriteIniText(const QString &section, const QString &key, const QString &value, const QString &file);
