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

#include "common/version.h"
#include "client/engine/ports.h"
#include "client/engine/practiceengine.h"
#include "client/engine/practiceoptions.h"
#include "common/clock.h"
#include "common/prompts.h"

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
    };

    // session: the client-wide state (current user, mode, typing layout); it
    // must outlive the window, as must the services.
    frmMain(shell::Session &session, const Services &services, QWidget *parent = nullptr);
    ~frmMain() override;

    static QString caption() { return QStringLiteral("青禾打字通 ") + QLatin1String(version::kText); }
    static int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

    engine::PracticeEngine &engine() { return *m_engine; }
    shell::Session &session() { return m_session; }

    // ---- menus
    QMenu *const mnFile;
    QAction *const mnfileselect;
    QAction *const mntime;
    QAction *const mnbegin;
    QAction *const mnStop;
    QAction *const mnexit;
    QMenu *const mnRecord;
    QAction *const mnView;
    QAction *const mnuRank;
    QAction *const mnuRankList;
    QAction *const mnUser;
    QAction *const mnsetting;
    QMenu *const mnHelp;
    QAction *const mnhelptheme;
    QAction *const mnuUpdate;
    QAction *const mnvist;
    QAction *const mnAbout;

    // ---- controls
    std::array<ClickLabel *, kToolbarCount> lblToolbar{};
    QLabel *const Picture3;
    CompareLine *const txtCompare;
    std::array<QLabel *, engine::kCellCount> Label15{};
    InputBox *const txtInput;
    QLineEdit *const txtChar;
    QLineEdit *const txtMinute;
    QLineEdit *const txtSecond;
    QLineEdit *const txtRight;
    QLineEdit *const txtWrong;
    QLineEdit *const txtRate;
    QLineEdit *const txtSpeed;
    QLineEdit *const txtScore;
    QLineEdit *const txtRealTime;
    QLineEdit *const txtSum;
    ClickLabel *const imgPause;
    QLabel *const Label37;
    std::array<QLabel *, 5> StatusBar1{};
    QFrame *const picWord;
    QLabel *const lblWord;
    QLabel *const lblPY;
    QLabel *const lblWB;

    QTimer *const Timer1;
    QTimer *const tmrDel;
    QTimer *const tmrWord;
    QTimer *const tmrLoadFile;

    // ---- operations other windows use
    // options.cfg's [OPTION] into the option state, and the banner picture.
    void ReadOption();
    // The option state onto the engine and the controls.
    void SetOption();
    // Panels 1, 2, 3 and 5 from the session.
    void SetStatusBar();
    void setLanExam(bool on, const QString &admission = {}, const QString &name = {});
    // 内网领卷: outside a LAN exam only says so.
    void RequirePaper();
    // The exam client's paper, taken into the engine.
    void takePaper(const lanmsg::Paper &paper);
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

    // The result dialog shown modelessly by a click on txtRealTime.
    QWidget *resultWindow() const { return m_resultWindow; }
    QString statusText(int panel) const; // 1..5

  signals:
    void userManagementRequested(); // after the exam-lock check
    void settingsRequested();
    void recordsRequested();
    void helpRequested();
    void paperRequested(); // 内网领卷 in a LAN exam
    // The window closes in a LAN exam, after a running test was ended: time
    // for the goodbye to the exam server.
    void examGoodbyeDue();
    // The window was hidden for the credits and shown again.
    void creditsClosed();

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
    engine::SilentSounds m_sounds; // until the sound players come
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
