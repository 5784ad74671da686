#pragma once
// Web pages in the desktop's browser, programs started without waiting.

#include "client/web/core/ports.h"

class DesktopLauncher : public web::Launcher
{
  public:
    bool openUrl(const QString &url) override;
    bool startProgram(const QString &path) override;
};
