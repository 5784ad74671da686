#pragma once
// Font names as options.cfg keeps them, and the families drawn with them.
// Files written on Windows name Windows fonts (宋体, 黑体, 楷体 ...), which a
// Linux desktop does not have: fontconfig then picks a Latin font and every
// Chinese character goes through font fallback. The stored name stays as the
// user chose it; only drawing uses an installed CJK stand-in.

#include <QString>

#include <functional>

namespace options
{

// The family to draw the stored name with: the name itself when installed,
// else the first installed stand-in for a known Windows name, else nothing
// (the caller keeps the font it has).
QString drawingFamily(const QString &stored, const std::function<bool(const QString &)> &installed);

} // namespace options
