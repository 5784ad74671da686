#pragma once
// Every file a program reads or writes is named relative to the folder that
// holds the running program. Tests and the server's --home point it elsewhere.

#include <QString>

namespace programfolder
{

// The folder, without a trailing slash: the override when one is set,
// otherwise the running executable's folder.
QString path();
void setPath(const QString &folder);
void clearOverride();

// folder + "/" + name; backslashes in name become slashes.
QString file(const QString &name);

} // namespace programfolder
