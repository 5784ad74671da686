#pragma once
// Whether the web service can be reached, asked before each web command. A
// data address on this machine or on the school's network counts as online
// whatever the desktop thinks of the Internet; otherwise Qt's network
// information decides, and where it has no back end, a network interface
// other than loopback that is up. Nothing here waits for the network.

#include "client/web/core/ports.h"

#include <functional>

namespace web
{

// A URL whose host is a loopback or private-network address (or "localhost").
// Host names are not looked up: that could block.
bool isLocalNetworkUrl(const QString &url);

class NetworkOnlineCheck : public OnlineCheck
{
  public:
    explicit NetworkOnlineCheck(std::function<QString()> dataBase) : m_dataBase(std::move(dataBase)) {}
    bool online() override;

  private:
    std::function<QString()> m_dataBase;
};

} // namespace web
