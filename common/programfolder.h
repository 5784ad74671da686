#pragma once
// Every file a program reads or writes is named relative to the folder that
// holds the running program. Tests and the server's --home point it elsewhere.
//
// An installed program folder (/opt/qinghe from the packages) is read-only.
// Then every file a program writes lives in the user's data folder instead
// ($XDG_DATA_HOME/qinghe, usually ~/.local/share/qinghe), and a file the
// program folder ships (options.cfg, svr.cfg, ...) is copied there the first
// time it is written, so reads and writes meet in one file from then on. A
// program folder the user can write to (a copied folder, the build's dist/)
// is used exactly as before: both functions below return file(name).
//
// The rule for every writer, present and future:
//   - a file the program writes, or reads back after writing it (settings,
//     downloaded files, databases, journals, exports): write to
//     writablePath(name), read from readablePath(name);
//   - a shipped file that is only read (articles, code lists, sounds,
//     templates): file(name) as before.
// WriteIniText/ReadIniInt/ReadIniText already follow it. A file the packages
// update (typever.cfg) must not be written once installed: the user's copy
// would hide every later version.

#include <QString>

#include <optional>

namespace programfolder
{

// The folder, without a trailing slash: the override when one is set,
// otherwise the running executable's folder.
QString path();
void setPath(const QString &folder);
void clearOverride();

// folder + "/" + name; backslashes in name become slashes.
QString file(const QString &name);

// Fixed name of the user's data folder below the XDG data home.
inline constexpr auto kUserFolderName = "qinghe";

// Whether the programs may write into the program folder (asked of the
// system, as the running user; root may write anywhere).
bool isWritable();
// Where written files go: path() when writable, else the user's data folder.
QString writableFolder();
// The file to write name to. When the program folder is read-only, creates
// the folders on the way and seeds the user's copy from the shipped file the
// first time. When that fails the path is returned all the same: the write
// then fails and is reported with it, as any failed write is.
QString writablePath(const QString &name);
// The file to read name from: the user's copy when the program folder is
// read-only and one exists, else the program folder's.
QString readablePath(const QString &name);

// Tests: decide writability instead of asking the system (nullopt: ask).
void setWritableOverride(std::optional<bool> writable);

} // namespace programfolder
