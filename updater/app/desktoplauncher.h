#pragma once
// Opens addresses, packages and folders with the desktop's own handlers.

#include "updater/core/launcher.h"

class DesktopLauncher : public updater::Launcher
{
  public:
    void openAddress(const QString &address) override;
    void openFile(const QString &path) override;
    void openFolder(const QString &path) override;
};
