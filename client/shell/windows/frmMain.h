#pragma once
// The practice window. The practice engine holds the test and decides every
// text, colour and enabled state; this window forwards menu commands,
// toolbar clicks, keys and timer ticks to it and shows what it holds after
// each one. What the engine needs of the desktop (message boxes, the result
// dialog, the record store, timers, the time and article dialogs) is
// implemented here.
//
// The login window, record viewer, settings dialog and help page are other
// windows: their menu items emit the signals below, and stay disabled while
// nothing is connected to them.

#include "client/engine/ports.h"
#include "client/engine/practiceengine.h"
#include "client/engine/practiceoptions.h"
#include "common/clock.h"
#include "common/prompts.h"
#include "common/version.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class ClickLabel;
class CompareLine;
class InputBox;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace web
{
class WebService;
}

namespace shell
{
class DailyLimit;
class InputMethods;
struct Session;
} // namespace shell

class frmMain : public QMainWindow, private engine::WindowPort
{
    Q_OBJECT
  public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kToolbarCount = 12;

    struct Services {
        desktop::Prompts *prompts = nullptr;         // message boxes; the desktop's when null
        engine::RecordSink *records = nullptr;       // where finished tests go; none when null
        engine::ScoreSender *scores = nullptr;       // a LAN exam's results; none when null
        shell::InputMethods *inputMethods = nullptr; // the typing layout; none when null
        desktop::Clock *clock = nullptr;             // the system clock when null
        web::WebService *web = nullptr;              // the Internet list and articles; none when null
        engine::SoundPort *sounds = nullptr;         // the players; silence when null
    };

    // session: the client-wide state (current user, mode, typing layout); it
    // must outlive the window, as must the services.
    frmMain(shell::Session &session, const Services &services, QWidget *parent = nullptr);
    ~frmMain() override;

    static QString caption() { return version::clientTitle(); }
    static int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

    engine::PracticeEngine &engine() { return *m_engine; }
    shell::Session &session() { return m_session; }

    // Menus, controls and timers carry their classic names as object names.
    // ---- menus
    QMenu *const fileMenu;
    QAction *const chooseArticleAction;
    QAction *const setTimeAction;
    QAction *const beginAction;
    QAction *const stopAction;
    QAction *const exitAction;
    QMenu *const recordMenu;
    QAction *const viewRecordsAction;
    QAction *const progressAction;
    QAction *const mistakePracticeAction;
    QAction *const submitRankAction;
    QAction *const rankListAction;
    QAction *const userAction;
    QAction *const settingsAction;
    QMenu *const helpMenu;
    QAction *const helpTopicsAction;
    QAction *const checkUpdateAction;
    QAction *const homePageAction;
    QAction *const aboutAction;

    // ---- controls
    std::array<ClickLabel *, kToolbarCount> toolbarItems{};
    QLabel *const bannerPicture;
    CompareLine *const compareLine;
    std::array<QLabel *, engine::kCellCount> markCells{};
    InputBox *const inputBox;
    QLineEdit *const currentCharBox;
    QLineEdit *const minuteBox;
    QLineEdit *const secondBox;
    QLineEdit *const rightCountBox;
    QLineEdit *const wrongCountBox;
    QLineEdit *const accuracyBox;
    QLineEdit *const speedBox;
    QLineEdit *const scoreBox;
    QLineEdit *const elapsedBox;
    QLineEdit *const charCountBox;
    ClickLabel *const pauseIcon;
    QLabel *const untypedSwatch;
    std::array<QLabel *, 5> statusPanels{};
    QLabel *const soundNotice; // shown once sound fails: why, in its tool tip
    QFrame *const hintPanel;
    QLabel *const hintChar;
    QLabel *const hintPinyin;
    QLabel *const hintWubi;

    QTimer *const clockTimer;
    QTimer *const substitutionTimer;
    QTimer *const hintTimer;
    QTimer *const loadTimer;

    // ---- operations other windows use
    // ReadOption: options.cfg's [OPTION] into the option state, and the banner picture.
    void readOptions();
    // SetOption: the option state onto the engine and the controls.
    void applyOptions();
    // SetStatusBar: panels 1, 2, 3 and 5 from the session. Not setStatusBar,
    // which would hide QMainWindow's.
    void updateStatusBar();
    void setLanExam(bool on, const QString &admission = {}, const QString &name = {});
    // RequirePaper (内网领卷): outside a LAN exam only says so.
    void requirePaper();
    // The exam client's paper, taken into the engine.
    void takePaper(const lanmsg::Paper &paper);
    // txtSum's tool tip: the background music that plays.
    void setMusicTip(const QString &path);
    // Says, without a box, that music or key sounds cannot play.
    void showSoundNotice(const QString &text, const QString &detail);
    // A local article chosen by other means than the chooser (错字练习),
    // loaded as the chooser's would be; false when no article may be
    // chosen now.
    bool chooseLocalArticle(const QString &fileName);
    // The exam lock's daily limit for the article chooser.
    void setDailyLimit(shell::DailyLimit *limit) { m_dailyLimit = limit; }

    // ---- commands (menus, toolbar, keys)
    void beginCommand();
    void stopCommand();
    void chooseArticleCommand();
    void setTimeCommand();
    void userCommand();
    void toolbarClick(int index);
    // Shows every engine state on the controls.
    void refresh();

    // The result dialog shown modelessly by a click on elapsedBox.
    QWidget *resultWindow() const { return m_resultWindow; }
    QString statusText(int panel) const; // 1..5

  signals:
    void userManagementRequested(); // after the exam-lock check
    void settingsRequested();
    void recordsRequested();
    void progressRequested();
    void mistakePracticeRequested();
    void helpRequested();
    void paperRequested(); // 内网领卷 in a LAN exam
    // The window closes in a LAN exam, after a running test was ended: time
    // for the goodbye to the exam server.
    void examGoodbyeDue();
    // The window was hidden for the credits and shown again.
    void creditsClosed();
    // The web service's commands (menus and toolbar).
    void rankRequested();
    void rankListRequested();
    void updateCheckRequested();
    // The maker's pages: 导航/资讯, 关于, 访问主页, and the advert a click
    // on the speed box opens.
    void navigationRequested();
    void aboutRequested();
    void homePageRequested();
    void advertRequested();
    // The window closes, after the exam goodbye: the exit-time update check.
    void exitChecksDue();

  protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

  private:
    // engine::WindowPort
    void showResult(const engine::ResultView &result) override;
    void setTimerEnabled(engine::Timer timer, bool enabled) override;
    void focusInput() override;
    void processEvents() override;
    void setBusyCursor(bool busy) override;
    void showCredits() override;
    void openArticleChooser() override;
    std::optional<QString> askTime(const QString &initial) override;

    void buildMenus();
    void buildControls();
    void nameControls();
    void placeRows();
    void applyFonts();
    void activateTypingLayout();
    bool hooked(void (frmMain::*signal)()) const;
    QTimer *timerFor(engine::Timer timer) const;
    void showHintPanel();

    shell::Session &m_session;
    Services m_services;
    std::unique_ptr<desktop::Prompts> m_ownPrompts;
    desktop::Prompts *m_prompts = nullptr;
    // The engine's boxes show over refreshed controls.
    std::unique_ptr<desktop::PreludePrompts> m_enginePrompts;
    desktop::SystemClock m_systemClock;
    engine::SilentSounds m_silence;
    std::unique_ptr<engine::PracticeEngine> m_engine;
    engine::PracticeOptions m_options;
    QString m_bannerPath;
    shell::DailyLimit *m_dailyLimit = nullptr;
    std::array<quint32, engine::kCellCount> m_shownColour{};
    std::array<bool, engine::kCellCount> m_colourKnown{};
    QPointer<QWidget> m_resultWindow;
    QWidget *m_infoRows = nullptr;
    bool m_refreshing = false;
    bool m_closing = false;
};
