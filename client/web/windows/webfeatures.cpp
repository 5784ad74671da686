/*
 * Ties the Internet features to the practice window. The constructor fills a WebService's ports
 * from the Desktop, putting in its own online check, launcher and machine info for any left null,
 * and builds the rank and update logic on that service. attach connects the window's signals to
 * that logic. The logic calls back through the RankPort and UpdatePort overrides here for the user
 * name, the rename dialog and the update dialog.
 */
#include "client/web/windows/webfeatures.h"

#include "client/options/optionsfile.h"
#include "client/shell/core/ports.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmName.h"
#include "client/web/windows/frmUpdate.h"

#include <QTimer>

namespace
{

web::WebPorts portsFor(const WebFeatures::Desktop &d, web::OnlineCheck *online, web::Launcher *launcher,
                       web::MachineInfo *machine)
{
    web::WebPorts p;
    p.prompts = d.prompts;
    p.clock = d.clock;
    p.online = online;
    p.launcher = launcher;
    p.machine = machine;
    return p;
}

} // namespace

// Members are built in declaration order. The own launcher and machine come before m_service, so
// the pointers passed to it are already live. m_ownOnline's lambda reads m_service only when it is
// called, which is after m_service exists.
WebFeatures::WebFeatures(const Desktop &desktop, shell::Session &session, shell::UserStore &store,
                         engine::RecordSink &records)
    : m_session(session), m_store(store), m_records(records), m_prompts(*desktop.prompts),
      m_ownOnline(
          std::make_unique<web::NetworkOnlineCheck>([this] { return m_service->sites().dataBase(); })),
      m_service(std::make_unique<web::WebService>(
          portsFor(desktop, desktop.online ? desktop.online : m_ownOnline.get(),
                   desktop.launcher ? desktop.launcher : &m_ownLauncher,
                   desktop.machine ? desktop.machine : &m_ownMachine),
          options::webBaseAddress(), desktop.timing)),
      m_rank(*m_service), m_updates(*m_service)
{
}

WebFeatures::~WebFeatures() = default;

void WebFeatures::attach(frmMain &w)
{
    m_window = &w;
    connect(&w, &frmMain::rankRequested, this, [this] { m_rank.submit(rankInputs(), *this); });
    connect(&w, &frmMain::rankListRequested, this, [this] { m_rank.showRankList(); });
    connect(&w, &frmMain::updateCheckRequested, this, [this] {
        // A true result from manualCheck closes the practice window; m_window is a QPointer and
        // may already be null.
        if (m_updates.manualCheck() && m_window)
            m_window->close();
    });
    connect(&w, &frmMain::exitChecksDue, this, [this] { m_updates.exitCheck(*this); });
    // The start-up step runs once after 200 ms, and not at all if this object is destroyed first.
    QTimer::singleShot(200, this, [this] { m_service->startup(); });
}

web::RankInputs WebFeatures::rankInputs() const
{
    web::RankInputs in;
    // Without a window, the inputs stay default-constructed.
    if (!m_window)
        return in;
    const engine::PracticeEngine &e = m_window->engine();
    in.articleSource = e.articleSource();
    in.score = e.scoreValue();
    in.normalEnd = e.normalEnd();
    // endTime is left at its default when the engine has no valid end date.
    if (e.endDate().isValid())
        in.endTime = shell::generalDateTime(e.endDate());
    in.right = e.display().txtRight;
    in.wrong = e.display().txtWrong;
    in.rate = e.display().txtRate;
    in.speed = e.speed();
    in.elapsed = e.display().txtRealTime;
    in.deleteCount = e.substitutionCounter();
    in.fileid = m_service->articleId();
    return in;
}

QString WebFeatures::currentUser()
{
    return m_session.currentUser;
}

void WebFeatures::askNewName()
{
    frmName dialog(m_session, m_store, m_prompts, m_window);
    // m_window is checked again because the window may be destroyed while the modal dialog runs.
    if (dialog.exec() != QDialog::Accepted || !m_window)
        return;
    m_window->updateStatusBar();
    // The test goes on record under the name it is ranked with.
    m_records.storeRecord(m_window->engine().record());
}

web::UpdateDialogAnswer WebFeatures::askUpdate()
{
    frmUpdate dialog(m_window);
    dialog.exec();
    return dialog.answer();
}
