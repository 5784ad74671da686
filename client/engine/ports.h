#pragma once
// What the practice engine needs from outside: the desktop's prompts and
// clock, the window, the sounds, and where a finished test goes (the record
// store, and in a LAN exam the exam server). Tests replace them with fakes
// that record the calls in order. Every call is synchronous: a modal box or
// dialog returns when it is closed.

#include "client/engine/chartally.h"
#include "client/engine/practiceoptions.h"
#include "common/clock.h"
#include "common/lanmsg.h"
#include "common/prompts.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace engine
{

// The timers the window owns. The engine says when each one runs; the window
// calls the matching tick handler of PracticeEngine when it fires.
enum class Timer {
    Clock,        // Timer1, 1000 ms
    Substitution, // tmrDel, 10000 ms
    Hint,         // tmrWord, 2000 ms
    LoadFile,     // tmrLoadFile, 10 ms, one-shot
};

struct ResultView {
    QString heading;  // lblInfo
    QString score;    // lblScore
    QString remark;   // lblRemark
    QString rankHint; // lblRank
};

// One finished test as the record store keeps it (the store adds its own time).
struct TestRecord {
    QString elapsed; // txtRealTime
    QString score;   // txtScore
    QString speed;   // txtSpeed
    QString right;   // txtRight
    QString wrong;   // txtWrong
    QString rate;    // txtRate
    QString article; // status panel 4
    // How each character of the text was typed; stored with the record.
    CharTally chars{};
};

// Where every finished test's record goes (the user's record table).
class RecordSink
{
  public:
    virtual ~RecordSink() = default;
    virtual void storeRecord(const TestRecord &record) = 0;
};

// The exam connection in a LAN exam. When the result was not sent now,
// *error holds the system's description.
class ScoreSender
{
  public:
    enum class Delivery {
        Sent,
        Queued, // the connection is being restored; the result goes out then
        Lost,
    };
    virtual ~ScoreSender() = default;
    virtual Delivery sendScore(const lanmsg::Score &score, QString *error) = 0;
};

class SoundPort
{
  public:
    virtual ~SoundPort() = default;
    virtual void playRightKey() = 0; // rewind and play
    virtual void playWrongKey() = 0;
    virtual void closeRightKey() = 0;
    virtual void closeWrongKey() = 0;
    virtual void closeMusic() = 0;
    virtual void playEndSound() = 0; // rewind and play
    virtual void playMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void openMusic() = 0; // the background-music opening after a load
    // SetOption: the sound paths come from these options; the end-of-test
    // sound is opened here.
    virtual void optionsApplied(const PracticeOptions &) {}
};

// No sounds at all: for a client without audio, and for measurements.
class SilentSounds : public SoundPort
{
  public:
    void playRightKey() override {}
    void playWrongKey() override {}
    void closeRightKey() override {}
    void closeWrongKey() override {}
    void closeMusic() override {}
    void playEndSound() override {}
    void playMusic() override {}
    void pauseMusic() override {}
    void openMusic() override {}
};

class WindowPort
{
  public:
    virtual ~WindowPort() = default;
    virtual void setTimerEnabled(Timer timer, bool enabled) = 0;
    virtual void focusInput() = 0;
    virtual void processEvents() = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // frmAuthor; the window hides itself until the credits are clicked.
    virtual void showCredits() = 0;
    virtual void openArticleChooser() = 0;
    // frmTime, modal: the text of its number box when "确定" was pressed,
    // nothing when it was closed another way.
    virtual std::optional<QString> askTime(const QString &initial) = 0;
    // frmScore, modal over the main window.
    virtual void showResult(const ResultView &result) = 0;
};

struct Ports {
    desktop::Prompts *prompts = nullptr;
    WindowPort *window = nullptr;
    SoundPort *sounds = nullptr;
    desktop::Clock *clock = nullptr;
    RecordSink *records = nullptr; // none: nothing is stored
    ScoreSender *scores = nullptr; // none: a LAN result cannot be sent
};

} // namespace engine
