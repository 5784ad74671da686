#pragma once
// The names typeupt.cfg gives for downloads come from the network: only a
// plain file name may be written, and only into the program folder.

#include <QString>

namespace updater
{

// False for an empty name, a name with "/" or "\", with "..", or starting
// with "." (hidden, or the folder itself).
bool isPlainFileName(const QString &name);

} // namespace updater
