/*
 * Builds and wires the client's objects and windows. The constructor binds each desktop service to
 * a test's fake when one is given, and otherwise to its own default; the later members are built
 * from those. start shows the splash, whose request opens the login window. Each successful login,
 * first or later, goes through enterPractice, which makes the main window once via openMain and
 * connects its signals to the exam client, sounds, prompts and dialogs in wireMain. The window
 * holds pointers into this object's members, so it has to be gone before they are, which the
 * destructor sees to.
 */
#include "client/app/clientapp.h"

#include "client/audio/sdl/sdlaudio.h"
#include "client/shell/core/mistakepractice.h"
#include "client/shell/windows/HelpLauncher.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmProgress.h"
#include "client/shell/windows/frmRecord.h"
#include "client/shell/windows/frmSettings.h"
#include "client/shell/windows/frmSplash.h"
#include "common/ui/widgetprompts.h"

#include <QDir>

namespace
{

// A prompts object is owned only when the desktop brings none. The constructor then binds
// m_prompts to whichever exists, which works because m_ownPrompts is declared, and so built,
// before m_prompts.
std::unique_ptr<desktop::Prompts> ownPrompts(const ClientApp::Desktop &d)
{
    if (d.prompts)
        return nullptr;
    return std::make_unique<desktop::WidgetPrompts>();
}

// The sound page of the settings dialog on the main window's players; the
// test under way decides what the players are left as when it closes.
class SettingsSounds : public shell::SoundPreviewPort
{
  public:
    // Both references are kept, so the board and the engine must outlive this object; the settings
    // handler builds it on the stack around the dialog.
    SettingsSounds(audio::SoundBoard &board, const engine::PracticeEngine &engine)
        : m_board(board), m_engine(engine)
    {
    }
    // Opened and closed both pass whether a test is under way, and closed also passes whether its
    // clock runs, so the board can tell a running test from a paused one.
    void opened() override { m_board.settingsOpened(underWay()); }
    void musicChosen(const QString &file) override { m_board.chooseMusic(file); }
    void rightChosen(const QString &file) override { m_board.chooseRightKey(file); }
    void wrongChosen(const QString &file) override { m_board.chooseWrongKey(file); }
    void playMusic() override { m_board.previewMusic(); }
    void stopMusic() override { m_board.stopMusic(); }
    void playRight() override { m_board.previewRightKey(); }
    void playWrong() override { m_board.previewWrongKey(); }
    void closed() override { m_board.settingsClosed(underWay(), m_engine.clockRunning()); }

  private:
    // A paused test counts as under way although its clock is stopped.
    bool underWay() const { return m_engine.clockRunning() || m_engine.paused(); }
    audio::SoundBoard &m_board;
    const engine::PracticeEngine &m_engine;
};

// The test's output is moved out of the desktop, leaving it empty there; with none given, the SDL
// back end is made.
std::unique_ptr<audio::AudioOutput> ownAudio(ClientApp::Desktop &d)
{
    if (d.audio)
        return std::move(d.audio);
    return std::make_unique<audio::SdlAudio>();
}

} // namespace

ClientApp::ClientApp() : ClientApp(Desktop{}) {}

// m_clock binds to m_systemClock only when no clock is given, and m_systemClock is declared
// earlier, so it is built in time. m_sounds is built from *m_audio, and ownAudio gives a non-null
// output in both of its branches.
ClientApp::ClientApp(Desktop desktop)
    : m_ownPrompts(ownPrompts(desktop)), m_prompts(desktop.prompts ? *desktop.prompts : *m_ownPrompts),
      m_startPrompts(m_prompts,
                     [this] {
                         // The splash closes before a start-up message, so the box is not hidden
                         // behind it; the QPointer turns this into a no-op once the splash is
                         // gone.
                         if (m_splash)
                             m_splash->close();
                     }),
      m_clock(desktop.clock ? *desktop.clock : m_systemClock),
      m_inputMethods(desktop.inputMethods ? std::move(desktop.inputMethods) : shell::createInputMethods()),
      m_layouts(*m_inputMethods), m_dailyLimit(m_prompts, m_clock),
      m_records(m_session, m_store, m_prompts, m_clock), m_scores(m_exam),
      m_web({&m_prompts, &m_clock, desktop.online, desktop.launcher, desktop.machine, {}}, m_session, m_store,
            m_records),
      m_audio(ownAudio(desktop)), m_sounds(*m_audio, m_clock)
{
}

ClientApp::~ClientApp()
{
    // The windows go before the exam client and the stores they use.
    m_window.reset();
    // The main window goes first and then the login window, which is the reverse of the order the
    // members would be destroyed in by themselves.
    m_login.reset();
}

void ClientApp::start()
{
    // m_splash is a QPointer, so it becomes null if the splash window is deleted.
    m_splash = new frmSplash;
    connect(m_splash, &frmSplash::loginRequested, this, &ClientApp::showLogin);
    m_splash->show();
}

void ClientApp::showLogin()
{
    // The start-up login window uses m_startPrompts, so each of its messages first closes the
    // splash.
    m_login = std::make_unique<frmLogin>(m_session, m_store, m_lanLogin, m_layouts, m_startPrompts);
    connect(m_login.get(), &frmLogin::localLoggedIn, this, [this] { enterPractice(std::nullopt); });
    connect(m_login.get(), &frmLogin::lanLoggedIn, this, [this](const LanLogin &l) { enterPractice(l); });
    m_login->show();
}

void ClientApp::enterPractice(const std::optional<LanLogin> &candidate)
{
    // One main window serves every login; only the first call builds it.
    frmMain &w = openMain();
    if (candidate) {
        w.setLanExam(true, candidate->admission, candidate->name);
    } else {
        // A local login starts at a score of zero, while a LAN login keeps the score the session
        // holds.
        m_session.scoreValue = 0.0f;
        w.setLanExam(false);
    }
    w.updateStatusBar();
    // Only a LAN login carries a greeting and a word list for the engine, and they are passed
    // after the exam mode is set.
    if (candidate)
        w.engine().setLoginReply(candidate->greeting, candidate->words);
    w.refresh();
    // After a relogin the window is already visible, so it is shown only at the first login.
    if (!w.isVisible())
        w.show();
}

frmMain &ClientApp::openMain()
{
    if (!m_window) {
        // Every service pointer refers to a member of this object, so each one stays valid while
        // the window lives, since the destructor removes the window first.
        frmMain::Services services;
        services.prompts = &m_prompts;
        services.records = &m_records;
        services.scores = &m_scores;
        services.inputMethods = m_inputMethods.get();
        services.clock = &m_clock;
        services.web = &m_web.service();
        services.sounds = &m_sounds;
        m_window = std::make_unique<frmMain>(m_session, services);
        m_window->setDailyLimit(&m_dailyLimit);
        wireMain(*m_window);
        m_web.attach(*m_window);
        m_popups.attach(*m_window);
    }
    return *m_window;
}

void ClientApp::wireMain(frmMain &w)
{
    // Music and key sounds: the tip names the piece, a failure is said once.
    connect(&m_sounds, &audio::SoundBoard::musicPathChanged, &w, &frmMain::setMusicTip);
    // The signal reports only changes, so notice also runs once here for the state the board
    // already has. start comes after the connections, so a notice it raises is not missed.
    const auto notice = [this, &w] { w.showSoundNotice(m_sounds.notice(), m_sounds.noticeDetail()); };
    connect(&m_sounds, &audio::SoundBoard::noticeChanged, &w, notice);
    notice();
    w.setMusicTip(m_sounds.musicPath());
    m_sounds.start();

    // The exam connection: papers and the goodbye.
    connect(&m_exam, &ExamClient::paperArrived, &w, [&w](const lanmsg::Paper &p) { w.takePaper(p); });
    // paperNotPrepared has two slots: this one hands the paper's words to the engine, and the next
    // one shows the text to the pupil.
    connect(&m_exam, &ExamClient::paperNotPrepared, &w,
            [&w](const QString &, const lanmsg::PaperWords &words) { w.engine().takePaperWords(words); });
    connect(&m_exam, &ExamClient::paperNotPrepared, &w, [this](const QString &text) {
        m_prompts.message(desktop::Icon::None, QStringLiteral("Zuve"), text);
    });
    connect(&w, &frmMain::paperRequested, this, [this] {
        QString message;
        // When requirePaper fails, the message it fills in is shown as an error.
        if (!m_exam.requirePaper(&message))
            m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"), message);
    });
    connect(&w, &frmMain::examGoodbyeDue, this, [this] {
        // Results still waiting for the reconnect are lost with the program:
        // the pupil was told they would be sent, so say they were not.
        const int pending = m_exam.pendingScores();
        QString error;
        if (!m_exam.goodbye(&error)) {
            if (pending > 0)
                m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"),
                                  QStringLiteral("与服务端的连接中断，成绩未能上传到服务端。\r\n暂存的") +
                                      QString::number(pending) +
                                      QStringLiteral("次成绩没有上传，本机的成绩记录已保存。\r\n") + error);
            else
                m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"),
                                  QStringLiteral("与服务端连接已断开。\r\n") + error);
        }
    });

    // The windows behind the menus.
    connect(&w, &frmMain::settingsRequested, this, [this, &w] {
        // The dialog applies its changes through this, which rereads the options into the window
        // and then applies them.
        ReapplyOptions target([&w] {
            w.readOptions();
            w.applyOptions();
        });
        SettingsSounds sounds(m_sounds, w.engine());
        frmSettings dialog(m_prompts, target, &w, nullptr, nullptr, &sounds);
        dialog.exec();
    });
    connect(&w, &frmMain::recordsRequested, this, [this, &w] {
        frmRecord dialog(m_session.currentUser, m_prompts, &w);
        dialog.exec();
    });
    connect(&w, &frmMain::progressRequested, this, [this, &w] {
        // The large type size of the settings asks for large type here too.
        const double scale = w.engine().options().textsize >= 26.0f ? frmProgress::kLargeFontScale : 1.0;
        bool practise = false;
        {
            // The dialog lives in its own block, so it is destroyed before the mistake practice
            // opens. That practice runs only if the dialog's signal fired.
            frmProgress dialog(m_session.currentUser, m_store, m_prompts, m_clock, scale, &w);
            connect(&dialog, &frmProgress::practiceRequested, this, [&practise] { practise = true; });
            dialog.exec();
        }
        if (practise)
            practiseMistakes(w);
    });
    connect(&w, &frmMain::mistakePracticeRequested, this, [this, &w] { practiseMistakes(w); });
    connect(&w, &frmMain::helpRequested, this, [this] {
        // With no browser on the desktop nothing would happen at all: say where the page is.
        if (!HelpLauncher::open())
            m_prompts.message(desktop::Icon::Information, shell::appTitle(),
                              QStringLiteral("没有找到可以打开帮助页的浏览器。帮助页在：\r\n") +
                                  QDir::toNativeSeparators(HelpLauncher::helpUrl().toLocalFile()));
    });
    connect(&w, &frmMain::userManagementRequested, this, &ClientApp::relogin);
}

void ClientApp::practiseMistakes(frmMain &w)
{
    // The same check covers both the menu and the progress dialog's request, so neither one starts
    // a practice the window has switched off.
    if (!w.mistakePracticeAction->isEnabled())
        return;
    const mistakepractice::Outcome made = mistakepractice::prepare(m_store, m_session.currentUser);
    // When no article can be made, made.message says why, and nothing is loaded.
    if (!made.ready) {
        m_prompts.message(desktop::Icon::Information, shell::appTitle(), made.message);
        return;
    }
    w.chooseLocalArticle(mistakepractice::fileName());
}

void ClientApp::relogin()
{
    // The session is marked as a relogin before the dialog is made from it.
    m_session.relogin = true;
    // Unlike the start-up login, this one is modal and parented to the main window. It uses
    // m_prompts, since the splash is no longer in the way. A successful login again goes through
    // enterPractice.
    frmLogin again(m_session, m_store, m_lanLogin, m_layouts, m_prompts, nullptr, m_window.get());
    connect(&again, &frmLogin::localLoggedIn, this, [this] { enterPractice(std::nullopt); });
    connect(&again, &frmLogin::lanLoggedIn, this, [this](const LanLogin &l) { enterPractice(l); });
    again.exec();
}
