#pragma once
// The main window's four players and the moments that drive them: the
// practice engine's sound port (load, start, pause, continue, right and
// wrong key, end), the background-music loop, and the settings dialog's
// lists and preview buttons. Headless: the players come from an AudioOutput,
// the timers are this class's own and tests call their handlers directly.
//
// A file or device that does not play leaves its player silent; the first
// such problem is put into notice() for the window to show, once, where the
// pupil can see it without a box popping up per key.

#include "client/audio/audioplayer.h"
#include "client/engine/ports.h"
#include "common/clock.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>

namespace audio
{

class SoundBoard : public QObject, public engine::SoundPort
{
    Q_OBJECT
  public:
    enum Player { Music, RightKey, WrongKey, EndOfTest }; // MMControl3, 1, 2, 4
    static constexpr int kPlayerCount = 4;
    static constexpr int kRestartMs = 2000;
    static constexpr int kOpenMs = 10;

    SoundBoard(AudioOutput &output, desktop::Clock &clock, QObject *parent = nullptr);
    ~SoundBoard() override;

    // The restart timer runs from the main window's start for the whole run.
    void start();

    // ---- engine::SoundPort
    void optionsApplied(const engine::PracticeOptions &options) override;
    void openMusic() override; // the opening runs 10 ms later, after the load has shown
    void playMusic() override;
    void pauseMusic() override;
    void closeMusic() override;
    void playRightKey() override;
    void playWrongKey() override;
    void closeRightKey() override;
    void closeWrongKey() override;
    void playEndSound() override;

    // ---- timer ticks
    void openTimerFired(); // prepare the players
    void restartTimerFired();
    bool openPending() const { return m_openTimer.isActive(); }

    // ---- the settings dialog's sound page
    // testUnderWay: the clock runs or the test is paused.
    void settingsOpened(bool testUnderWay);
    void settingsClosed(bool testUnderWay, bool clockRunning);
    void chooseMusic(const QString &name); // cmbMusic: becomes the current music at once
    void chooseRightKey(const QString &name);
    void chooseWrongKey(const QString &name);
    void previewMusic(); // cmdPlay
    void stopMusic();    // cmdStop, and the options without a chosen piece
    void previewRightKey();
    void previewWrongKey();

    // ---- state
    QString musicPath() const { return m_musicPath; } // txtSum's tool tip
    bool musicStopped() const { return m_musicStopped; }
    const engine::PracticeOptions &options() const { return m_options; }
    // Empty while everything plays; else a few words for the status bar, and
    // every problem met so far, one a line, for its tool tip.
    QString notice() const { return m_notice; }
    QString noticeDetail() const { return m_problems.join(QLatin1Char('\n')); }

  signals:
    void musicPathChanged(const QString &path);
    void noticeChanged();

  private:
    void prepare();
    void flushOpening();
    void drawPiece();
    bool open(Player p, const QString &path);
    void close(Player p);
    void rewindAndPlay(Player p);
    void report(const QString &problem, bool noDevice);
    void musicFinished();
    AudioPlayer &player(Player p) { return *m_players[size_t(p)]; }

    AudioOutput &m_output;
    desktop::Clock &m_clock;
    std::array<std::unique_ptr<AudioPlayer>, kPlayerCount> m_players;
    std::array<bool, kPlayerCount> m_open{};
    engine::PracticeOptions m_options;
    QString m_musicPath;
    // What the settings dialog's key-sound lists show; played by the previews.
    QString m_rightPreview, m_wrongPreview;
    bool m_musicTouched = false; // the dialog opened or played a piece
    bool m_musicStopped = false; // MusicStop
    QTimer m_openTimer;
    QTimer m_restartTimer;
    QString m_notice;
    QStringList m_problems;
};

} // namespace audio
