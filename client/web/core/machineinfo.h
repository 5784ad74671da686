#pragma once
// The machine's names and address as the rank record carries them.

#include "client/web/core/ports.h"

namespace web
{

class SystemMachineInfo : public MachineInfo
{
  public:
    QString computerName() override;
    QString userName() override;
    // The first IPv4 address of an interface that is up and not loopback;
    // 127.0.0.1 when there is none.
    QString localAddress() override;
};

} // namespace web
