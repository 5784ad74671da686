#pragma once
// Zuve as one object: the run's session, the user database, the exam client,
// the desktop's prompts and clock, and the windows, wired once. main only
// makes it and runs the event loop; tests make it with fakes for the desktop
// and drive the same wiring a pupil meets.

#include "client/audio/soundboard.h"
#include "client/engine/ports.h"
#include "client/lan/core/examclient.h"
#include "client/lan/core/examscoresender.h"
#include "client/shell/core/examlock.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/frmLogin.h"
#include "client/web/windows/webfeatures.h"
#include "client/web/windows/webpopups.h"
#include "common/clock.h"
#include "common/prompts.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class frmMain;
class frmSplash;

class ClientApp : public QObject
{
    Q_OBJECT
  public:
    // What a test puts in place of the desktop; the real one where null.
    struct Desktop {
        desktop::Prompts *prompts = nullptr;
        desktop::Clock *clock = nullptr;
        std::unique_ptr<shell::InputMethods> inputMethods;
        // The web service's side of the desktop (online check, browser, machine names).
        web::OnlineCheck *online = nullptr;
        web::Launcher *launcher = nullptr;
        web::MachineInfo *machine = nullptr;
        std::unique_ptr<audio::AudioOutput> audio; // SDL2_mixer when null
    };

    ClientApp();
    explicit ClientApp(Desktop desktop);
    ~ClientApp() override;

    // The splash window; its click opens the login window.
    void start();
    // The login window at start-up (not modal).
    void showLogin();
    // A finished login, local (no candidate) or LAN: the practice window,
    // made at the first login, takes the user and the exam mode.
    void enterPractice(const std::optional<LanLogin> &candidate);

    shell::Session &session() { return m_session; }
    shell::UserStore &store() { return m_store; }
    ExamClient &exam() { return m_exam; }
    ExamLogin &lanLogin() { return m_lanLogin; }
    audio::SoundBoard &sounds() { return m_sounds; }
    frmMain *mainWindow() const { return m_window.get(); }
    frmLogin *loginWindow() const { return m_login.get(); }
    WebFeatures &web() { return m_web; }
    WebPopups &popups() { return m_popups; }

  private:
    frmMain &openMain();
    void wireMain(frmMain &w);
    void relogin();
    // 错字练习: the article from the user's weakest characters, loaded.
    void practiseMistakes(frmMain &w);

    shell::Session m_session;
    shell::UserStore m_store;
    std::unique_ptr<desktop::Prompts> m_ownPrompts;
    desktop::Prompts &m_prompts;
    // The start-up login window's boxes: the splash goes first, so that a
    // message (a damaged Zuve.db) is not shown behind it.
    desktop::PreludePrompts m_startPrompts;
    QPointer<frmSplash> m_splash;
    desktop::SystemClock m_systemClock;
    desktop::Clock &m_clock;
    std::unique_ptr<shell::InputMethods> m_inputMethods;
    shell::InputMethodChoice m_layouts;
    shell::DailyLimit m_dailyLimit;
    ExamClient m_exam;
    ExamLogin m_lanLogin{m_exam};
    shell::RecordStoreSink m_records;
    ExamScoreSender m_scores;
    WebFeatures m_web;
    // Before the window, which plays through them until it goes.
    std::unique_ptr<audio::AudioOutput> m_audio;
    audio::SoundBoard m_sounds;
    WebPopups m_popups{m_web.service()};
    std::unique_ptr<frmMain> m_window;
    std::unique_ptr<frmLogin> m_login;
};
