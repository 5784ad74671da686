#pragma once
// The update check: typeupt.cfg from the web service against the shipped
// typever.cfg, on demand from the menu and while the main window closes
// (unless the user asked for 7 days' quiet). Accepting starts the updater
// program from the program folder.

#include "client/web/core/webservice.h"

#include <QDate>

namespace web
{

inline constexpr auto kUpdateFile = "typeupt.cfg";
inline constexpr auto kVersionFile = "typever.cfg";

// frmUpdate's answer.
struct UpdateDialogAnswer {
    enum class Button { Update, Later, Closed } button = Button::Closed;
    bool remindTicked = false; // "7天内不再提醒"
};

class UpdatePort
{
  public:
    virtual ~UpdatePort() = default;
    // frmUpdate, modal over the main window.
    virtual UpdateDialogAnswer askUpdate() = 0;
};

class UpdateCheck
{
  public:
    explicit UpdateCheck(WebService &web) : m_web(web) {}

    static QString updaterPath(); // "updater" in the program folder
    static QString updaterMissingText();

    // 检查升级: true when the updater was started and the main window must close.
    bool manualCheck();
    // The closing sequence's check; skipped once the menu started the updater.
    void exitCheck(UpdatePort &port);
    bool updating() const { return m_updating; }

  private:
    // typeupt.cfg fetched and stored, and both sequence numbers; false with
    // *error when that failed.
    bool fetchVersions(qint32 *installed, qint32 *newest, QString *error);
    bool startUpdater();

    WebService &m_web;
    bool m_updating = false;
};

} // namespace web
