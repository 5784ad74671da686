#pragma once
// What the updater asks of the desktop besides boxes: open a web address, a
// downloaded package or a folder. The window's implementation uses the
// desktop's handlers; tests record the calls.

#include <QString>

namespace updater
{

class Launcher
{
  public:
    virtual ~Launcher() = default;
    // A web address (or whatever the desktop opens for it).
    virtual void openAddress(const QString &address) = 0;
    // A downloaded file, with the program the desktop has for its kind.
    virtual void openFile(const QString &path) = 0;
    // A folder in the file manager.
    virtual void openFolder(const QString &path) = 0;
};

} // namespace updater
