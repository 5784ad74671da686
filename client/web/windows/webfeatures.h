#pragma once
// The Internet features bound to the practice window: the start-up step
// 200 ms after it loads, the ranking and update commands of its menus and
// toolbar, the exit-time update check while it closes, and the two dialogs
// they need (frmName for the default user, frmUpdate).

#include "client/shell/core/login.h"
#include "client/web/core/machineinfo.h"
#include "client/web/core/onlinecheck.h"
#include "client/web/core/ranksubmission.h"
#include "client/web/core/updatecheck.h"
#include "client/web/core/webservice.h"
#include "client/web/windows/desktoplauncher.h"

#include <QObject>
#include <QPointer>

#include <memory>

class frmMain;

class WebFeatures : public QObject, private web::RankPort, private web::UpdatePort
{
    Q_OBJECT
  public:
    // What a test puts in place of the desktop; the real one where null.
    struct Desktop {
        desktop::Prompts *prompts = nullptr; // required
        desktop::Clock *clock = nullptr;     // required
        web::OnlineCheck *online = nullptr;
        web::Launcher *launcher = nullptr;
        web::MachineInfo *machine = nullptr;
        web::Fetcher::Timing timing;
    };

    WebFeatures(const Desktop &desktop, shell::Session &session, shell::UserStore &store,
                engine::RecordSink &records);
    ~WebFeatures() override;

    web::WebService &service() { return *m_service; }
    web::UpdateCheck &updates() { return m_updates; }

    // Binds the window's commands and starts the clock of the start-up step.
    void attach(frmMain &window);

    // The last test of the window as the ranking takes it.
    web::RankInputs rankInputs() const;

  private:
    QString currentUser() override;
    void askNewName() override;
    web::UpdateDialogAnswer askUpdate() override;

    shell::Session &m_session;
    shell::UserStore &m_store;
    engine::RecordSink &m_records;
    desktop::Prompts &m_prompts;
    std::unique_ptr<web::NetworkOnlineCheck> m_ownOnline;
    DesktopLauncher m_ownLauncher;
    web::SystemMachineInfo m_ownMachine;
    std::unique_ptr<web::WebService> m_service;
    web::RankSubmission m_rank;
    web::UpdateCheck m_updates;
    QPointer<frmMain> m_window;
};
