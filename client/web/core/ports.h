#pragma once
// What the Internet features need of the desktop besides its prompts and
// clock: whether the machine is online, a browser and program starter, and
// the machine's names. Tests put fakes in their place.

#include <QString>

namespace web
{

class OnlineCheck
{
  public:
    virtual ~OnlineCheck() = default;
    // Quick and never blocking: the window asks before every web command.
    virtual bool online() = 0;
};

class Launcher
{
  public:
    virtual ~Launcher() = default;
    // The desktop's browser; false when nothing could open it.
    virtual bool openUrl(const QString &url) = 0;
    // Starts a program without waiting for it; false when it could not start.
    virtual bool startProgram(const QString &path) = 0;
};

// The computer name, the account and the address the rank record carries.
class MachineInfo
{
  public:
    virtual ~MachineInfo() = default;
    virtual QString computerName() = 0;
    virtual QString userName() = 0;
    virtual QString localAddress() = 0;
};

} // namespace web
