#pragma once
// The settings files the web service hands out (netlist.cfg, show.cfg,
// typeupt.cfg): stored in the program folder as GBK with one CR LF after the
// received text, and read back through the INI readers. The client holds the
// list and popup numbers in 16 bits and the version numbers in 32; a value
// that does not fit cannot be read, and the reader says so instead of
// handing on a wrapped or clipped number.

#include <QString>

#include <optional>

namespace web
{

// The description of a number that does not fit (the word the system uses).
QString overflowText();

// Writes text + CR LF as GBK to name in the program folder, replacing it.
// False with *error set when the file cannot be written.
bool storeSettingsFile(const QString &name, const QString &text, QString *error);

// The value's leading whole number as the INI rule reads it (missing or
// without a number: 0); nothing when it lies outside 16 or 32 bits.
std::optional<qint16> readShort(const QString &section, const QString &key, const QString &file);
std::optional<qint32> readLong(const QString &section, const QString &key, const QString &file);

} // namespace web
