#pragma once
// The typing test of the main window without the window: it holds the test
// state, does every step of a test (begin, pause, continue, stop, the clock,
// key rewriting, marking, loading, the code hint, the time limit) and exposes
// the texts, colours and enabled states the window binds to. The window
// forwards its events here and refreshes its controls after each call;
// whatever needs the desktop goes through the ports.
//
// Per key the work is constant whatever the position in the text: the input
// grows by appending, and the comparison line is a view into the standard
// text, not a copy.

#include "client/engine/ports.h"
#include "client/engine/practiceoptions.h"
#include "common/lanmsg.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>

namespace engine
{

inline constexpr qsizetype kCompareMax = 10000; // characters put into txtCompare
inline constexpr int kToolbarItems = 7;

// Everything the window shows that the engine decides.
struct Display {
    QString txtMinute = QStringLiteral("10");
    QString txtSecond = QStringLiteral("00");
    QString txtRight;
    QString txtWrong;
    QString txtRate;
    QString txtSpeed;
    QString txtScore;
    QString txtRealTime;
    QString txtChar;
    QString txtSum;
    std::array<QString, 5> statusPanel; // panels 1..5 at 0..4
    QString beginCaption = QStringLiteral("开始测试(&B)");
    bool pauseVisible = false; // imgPause
    std::array<quint32, kCellCount> cellColour{};
    // The code-hint panel picWord.
    bool hintVisible = false;
    int hintLeftTwips = 0;
    QString lblWord, lblPY, lblWB;
};

// Enabled states of the commands these steps switch.
struct Controls {
    bool mnfileselect = true;
    bool mntime = true;
    bool mnStop = false;
    bool mnUser = true;
    std::array<bool, kToolbarItems> toolbar{true, true, true, false, true, true, true};
    bool inputLocked = true; // txtInput read-only
    bool inputEnabled = true;
};

class PracticeEngine
{
  public:
    static constexpr auto kTitle = "Zuve";

    enum class Source { Local, Internet, Paper };

    explicit PracticeEngine(const Ports &ports);

    // ---- options, login
    // SetOption: the option state the window applies (read by
    // PracticeOptions::read, i.e. ReadOption).
    void applyOptions(const PracticeOptions &options);
    const PracticeOptions &options() const { return m_options; }
    const std::array<MarkCell, kCellCount> &cellLayout() const { return m_cells; }
    int lineWidth() const { return m_options.notesum; }

    void setLanExam(bool on, const QString &admission = {}, const QString &name = {});
    bool lanExam() const { return m_lanExam; }
    // 0 local list, 1 Internet list (article chooser); 0 when a paper is requested.
    void setArticleSource(int source) { m_articleSource = source; }
    int articleSource() const { return m_articleSource; }
    // SetStatusBar: panels 1, 2, 3 and 5.
    void setStatusBar(const QString &modeText, const QString &user);
    // The LAN login: panel 5 shows the server's greeting, and the five words
    // of its reply are in force until a paper brings all six.
    void setLoginReply(const QString &greeting, const lanmsg::PaperWords &words);

    // ---- commands
    void begin(); // Begin / Pause / Continue (F2, toolbar 2, imgPause)
    void stop();  // F8, toolbar 3
    // Closing the program ends a test under way, running or paused, even
    // where Stop is refused (NOPAUSE): its result is reported and stored,
    // never dropped. A paused test is as far along as Stop would find it.
    void stopForClose();
    void setTime();  // F4, toolbar 1 (the window calls it while mntime is enabled)
    void StopExam(); // the only way a test ends; set the normal-end flag first
    void setNormalEnd(bool normalEnd) { m_normalEnd = normalEnd; }

    // The article chooser picked a local article: the load runs on tmrLoadFile.
    void chooseArticleFile(const QString &fileName);
    // Returns false when the file could not be read (a message was shown).
    bool loadLocalArticle(const QString &fileName);
    // The downloaded text of an Internet article, timed by its list entry
    // (0: 10 minutes); the duration stays the list's until a local article
    // is loaded.
    void loadInternetArticle(const QString &fileName, const QString &downloaded, qint16 minutes);
    // The assembled PAPER buffer; false when the server had none prepared.
    bool loadExamPaper(const QString &buffer);
    void loadExamPaper(const lanmsg::Paper &paper);
    // A paper the server had not prepared still brings its six words.
    void takePaperWords(const lanmsg::PaperWords &words);

    // ---- timer ticks
    void clockTick();
    void substitutionTimerFired();
    void hintTimerFired();
    void loadTimerFired();
    bool timerEnabled(Timer t) const { return m_timers[size_t(t)]; }
    bool clockRunning() const { return timerEnabled(Timer::Clock); }

    // ---- the input box
    // Key-down: true when the key must be discarded.
    static bool keyDown(int keyCode);
    // A character key (Backspace is '\b', Enter '\r'): rewritten, inserted at
    // the end, marked.
    void keyPress(QChar key);
    // Text committed by an input method: each character is one key, so every
    // character of a word is rewritten and marked.
    void commitText(QStringView text);
    // Key-up: F12 (123) shows the code hint, Delete (46) counts towards
    // substitution mode.
    void keyUp(int keyCode);
    // Any other change of the box's text (counted once, by its last character).
    void setInputText(const QString &text);

    // ---- state
    const Display &display() const { return m_display; }
    const Controls &controls() const { return m_controls; }
    QStringView txtCompare() const;
    const QString &standardText() const { return m_standard; }
    const QString &inputText() const { return m_input; }
    qint16 timeLimit() const { return m_timeLimit; }
    int minutesLeft() const { return m_minutesLeft; }
    int secondsLeft() const { return m_secondsLeft; }
    qint16 accuracy() const { return m_accuracy; }
    void setTimeLimit(qint16 minutes) { m_timeLimit = minutes; }
    bool paused() const { return m_paused != 0; }
    bool normalEnd() const { return m_normalEnd; }
    const QString &testKind() const { return m_testKind; }
    const QDateTime &endDate() const { return m_endDate; }
    const lanmsg::PaperWords &words() const { return m_words; }
    qint64 rightCount() const { return m_right; }
    qint64 wrongCount() const { return m_wrong; }
    qint64 lineIndex() const { return m_lineIndex; }
    qsizetype previousLength() const { return m_prevLength; }
    QChar previousLastChar() const { return m_prevLast; }
    int cellPosition() const { return m_kk; } // Kk
    int substitutionCounter() const { return m_substitution; }
    qint32 speed() const { return m_speed; }
    float scoreValue() const { return m_score; }
    const QString &fileName() const { return m_fileName; }
    const CharTally &charTally() const { return m_tally; }

    // frmScore's texts (also shown modelessly on a click on txtRealTime).
    ResultView resultView() const;
    // The result StopExam sends in LAN exam mode.
    lanmsg::Score scoreReport() const;
    TestRecord record() const;

    // frmTime's "确定": the number box as a time limit (below 1 becomes 10).
    static qint16 timeFromBox(const QString &box);

  private:
    bool inForce(const QString &word, const char *value) const;
    void setTimer(Timer t, bool on);
    void message(const QString &text, desktop::Icon icon, const QString &title = QString::fromLatin1(kTitle));
    void processChange();
    void clearInput();
    void setCompareFrom(qsizetype offset);
    void clearCompare() { m_compareOffset = m_compareLength = 0; }
    void paintLine(quint32 colour);
    void resetCountBoxes();
    void showClock(); // the minute and second boxes from the time left
    void completeLoad(const QString &normalised, const QString &fileName, Source source);
    void showHint();

    Ports m_ports;
    PracticeOptions m_options;
    std::array<MarkCell, kCellCount> m_cells{};
    Display m_display;
    Controls m_controls;
    std::array<bool, 4> m_timers{};

    qint16 m_timeLimit = 10;
    // Time left on the clock; the boxes show it.
    int m_minutesLeft = 10;
    int m_secondsLeft = 0;
    qint16 m_accuracy = 0; // percent of the characters typed right so far
    qint16 m_paused = 0;
    bool m_normalEnd = false;
    QString m_testKind;
    QDateTime m_endDate;
    bool m_lanExam = false;
    QString m_admission, m_candidate;
    lanmsg::PaperWords m_words;
    int m_articleSource = 0;

    QString m_standard;
    QString m_input;
    qsizetype m_compareOffset = 0, m_compareLength = 0;
    // Counts and positions are wider than the 16 bits a line index once had:
    // a million-character article has more than 32767 lines.
    qint64 m_right = 0, m_wrong = 0;
    CharTally m_tally; // of the text loaded last
    qint64 m_lineIndex = 0;
    qsizetype m_prevLength = 0;
    QChar m_prevLast;
    int m_kk = 0;
    int m_substitution = 0;

    qint32 m_speed = 0;
    float m_score = 0.0f;
    qint64 m_loadCount = 0;
    bool m_durationLocked = false; // an Internet article's list gives the time
    QString m_fileName;
};

} // namespace engine
