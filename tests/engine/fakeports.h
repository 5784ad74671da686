/*
 * Stands in for the desktop side of the engine. One object serves as the window, sound, record and
 * score ports, and ports() adds its own prompt and clock fakes. Every override, and the prompts
 * through the pointer set in the constructor, appends a short line to log. Payloads go to results,
 * records and sent, while sendOutcome and timeAnswer choose what the engine gets back.
 */
#pragma once
// Ports that record every call in one log, in order, so a test can check both
// what the engine asked of the desktop and when.

#include "client/engine/ports.h"
#include "support/fakeclock.h"
#include "support/fakeprompts.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace enginetest
{

// Gives each timer the word used in log entries. A value not listed gets an empty name, so its
// entry reads just " on" or " off".
inline QString timerName(engine::Timer t)
{
    switch (t) {
    case engine::Timer::Clock:
        return QStringLiteral("Clock");
    case engine::Timer::Substitution:
        return QStringLiteral("Substitution");
    case engine::Timer::Hint:
        return QStringLiteral("Hint");
    case engine::Timer::LoadFile:
        return QStringLiteral("LoadFile");
    }
    return {};
}

class FakeDesktop : public engine::WindowPort,
                    public engine::SoundPort,
                    public engine::RecordSink,
                    public engine::ScoreSender
{
  public:
    QStringList log;
    FakePrompts prompts;
    FakeClock clock;
    QList<FakePrompts::Shown> &messages = prompts.shown;
    QList<engine::ResultView> results;
    QList<engine::TestRecord> records;
    QStringList sent; // as the wire carries them
    // Whatever a test sets here is what sendScore reports. Any value but Sent also fills the error
    // text.
    Delivery sendOutcome = Delivery::Sent;
    // What askTime hands back; left empty, the engine receives no time.
    std::optional<QString> timeAnswer;

    FakeDesktop() { prompts.log = &log; }
    // Copying is barred because prompts.log, messages and the pointers from ports() all refer to
    // this object's members. A copy would keep feeding the original.
    FakeDesktop(const FakeDesktop &) = delete;

    // The pointers lead into this object, so it must outlive any engine given them.
    engine::Ports ports()
    {
        engine::Ports p;
        p.prompts = &prompts;
        p.window = this;
        p.sounds = this;
        p.clock = &clock;
        p.records = this;
        p.scores = this;
        return p;
    }

    void showResult(const engine::ResultView &r) override
    {
        results.append(r);
        log << QStringLiteral("result ") + r.heading;
    }
    void storeRecord(const engine::TestRecord &r) override
    {
        records.append(r);
        log << QStringLiteral("record");
    }
    Delivery sendScore(const lanmsg::Score &score, QString *error) override
    {
        // The score is built and kept before the outcome is checked, so sends that fail still
        // appear in sent and the log.
        sent << lanmsg::build(score);
        log << QStringLiteral("send");
        // error is written only when the outcome is not Sent.
        if (sendOutcome != Delivery::Sent)
            *error = QStringLiteral("连接已断开");
        return sendOutcome;
    }
    void playRightKey() override { log << QStringLiteral("right key"); }
    void playWrongKey() override { log << QStringLiteral("wrong key"); }
    void closeRightKey() override { log << QStringLiteral("close right"); }
    void closeWrongKey() override { log << QStringLiteral("close wrong"); }
    void closeMusic() override { log << QStringLiteral("close music"); }
    void playEndSound() override { log << QStringLiteral("end sound"); }
    void playMusic() override { log << QStringLiteral("play music"); }
    void pauseMusic() override { log << QStringLiteral("pause music"); }
    void openMusic() override { log << QStringLiteral("open music"); }
    void setTimerEnabled(engine::Timer t, bool on) override
    {
        log << timerName(t) + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    void focusInput() override { log << QStringLiteral("focus"); }
    void processEvents() override { log << QStringLiteral("events"); }
    void setBusyCursor(bool busy) override
    {
        log << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    void showCredits() override { log << QStringLiteral("credits"); }
    void openArticleChooser() override { log << QStringLiteral("chooser"); }
    std::optional<QString> askTime(const QString &initial) override
    {
        log << QStringLiteral("time dialog ") + initial;
        return timeAnswer;
    }
    // The log entries starting with prefix, in order.
    QStringList only(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : log)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};

} // namespace enginetest
