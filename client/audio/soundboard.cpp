#include "client/audio/soundboard.h"

#include "common/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace audio
{
namespace
{

QString inFolder(const QString &folder, const QString &name)
{
    return programfolder::file(folder + QLatin1Char('/') + name);
}

} // namespace

SoundBoard::SoundBoard(AudioOutput &output, desktop::Clock &clock, QObject *parent)
    : QObject(parent), m_output(output), m_clock(clock)
{
    for (auto &p : m_players)
        p = m_output.makePlayer();
    connect(m_players[Music].get(), &AudioPlayer::finished, this, &SoundBoard::musicFinished);
    m_openTimer.setSingleShot(true);
    m_openTimer.setInterval(kOpenMs);
    connect(&m_openTimer, &QTimer::timeout, this, &SoundBoard::openTimerFired);
    m_restartTimer.setInterval(kRestartMs);
    connect(&m_restartTimer, &QTimer::timeout, this, &SoundBoard::restartTimerFired);
    if (const QString why = m_output.unavailable(); !why.isEmpty())
        report(why, true);
}

SoundBoard::~SoundBoard()
{
    for (int p = 0; p < kPlayerCount; ++p)
        close(Player(p));
}

void SoundBoard::start()
{
    m_restartTimer.start();
}

bool SoundBoard::open(Player p, const QString &path)
{
    QString error;
    const Device device = p == Music ? Device::Sequencer : Device::WaveAudio;
    m_open[size_t(p)] = player(p).open(device, path, &error);
    if (!m_open[size_t(p)])
        report(error, false);
    return m_open[size_t(p)];
}

void SoundBoard::close(Player p)
{
    player(p).close();
    m_open[size_t(p)] = false;
}

void SoundBoard::rewindAndPlay(Player p)
{
    player(p).prev();
    player(p).play();
}

void SoundBoard::report(const QString &problem, bool noDevice)
{
    if (problem.isEmpty() || m_problems.contains(problem))
        return;
    m_problems << problem;
    if (m_notice.isEmpty())
        m_notice =
            noDevice ? QStringLiteral("无声音：没有可用的音频设备") : QStringLiteral("有声音文件无法播放");
    emit noticeChanged();
}

// ---- the option file and the engine's moments

void SoundBoard::optionsApplied(const engine::PracticeOptions &options)
{
    m_options = options;
    m_musicPath = options.musicPath;
    open(EndOfTest, options.stopSoundPath);
}

void SoundBoard::openMusic()
{
    m_openTimer.start();
}

// A command that comes before the opening has run finds the players ready.
void SoundBoard::flushOpening()
{
    if (m_openTimer.isActive())
        openTimerFired();
}

void SoundBoard::openTimerFired()
{
    m_openTimer.stop();
    prepare();
}

void SoundBoard::drawPiece()
{
    QDir folder(programfolder::file(QStringLiteral("music")));
    const QStringList pieces =
        folder.entryList({QStringLiteral("*.mid")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (pieces.isEmpty()) {
        m_musicPath.clear(); // nothing to draw: no music
        return;
    }
    const auto index = qsizetype(double(pieces.size()) * m_clock.random());
    m_musicPath = folder.filePath(pieces[std::min(index, pieces.size() - 1)]);
}

void SoundBoard::prepare()
{
    if (m_options.optmusic == 1)
        drawPiece();
    // The tip names the piece that will play, so it comes after the draw.
    emit musicPathChanged(m_musicPath);
    if (m_options.optmusic != 0) {
        if (m_musicPath.isEmpty())
            close(Music);
        else
            open(Music, m_musicPath);
    }
    if (m_options.optsound != 0) {
        open(RightKey, m_options.rightSoundPath);
        open(WrongKey, m_options.wrongSoundPath);
    }
}

void SoundBoard::playMusic()
{
    flushOpening();
    player(Music).play();
}

void SoundBoard::pauseMusic()
{
    flushOpening();
    player(Music).pause();
}

void SoundBoard::closeMusic()
{
    flushOpening();
    close(Music);
}

// Key sounds are started right here, in the key's own handler: the players
// hold their files open, so nothing is read from disk per key.
void SoundBoard::playRightKey()
{
    flushOpening();
    rewindAndPlay(RightKey);
}

void SoundBoard::playWrongKey()
{
    flushOpening();
    rewindAndPlay(WrongKey);
}

void SoundBoard::closeRightKey()
{
    flushOpening();
    close(RightKey);
}

void SoundBoard::closeWrongKey()
{
    flushOpening();
    close(WrongKey);
}

void SoundBoard::playEndSound()
{
    rewindAndPlay(EndOfTest);
}

// ---- the music loop

void SoundBoard::musicFinished()
{
    close(Music);
    m_musicStopped = true;
}

void SoundBoard::restartTimerFired()
{
    if (!m_musicStopped)
        return;
    m_musicStopped = false;
    // A piece heard in the settings dialog's preview may end after the pupil
    // chose no music: it must not start again on its own.
    if (m_options.optmusic == 0)
        return;
    if (m_options.optmusic == 1) {
        drawPiece();
        emit musicPathChanged(m_musicPath);
    }
    if (!m_musicPath.isEmpty() && open(Music, m_musicPath))
        player(Music).play();
}

// ---- the settings dialog

void SoundBoard::settingsOpened(bool testUnderWay)
{
    m_musicTouched = false;
    m_rightPreview = m_options.rightSoundPath;
    m_wrongPreview = m_options.wrongSoundPath;
    // During a test the players are open already, and opening the music
    // again would cut it off.
    if (!testUnderWay) {
        m_openTimer.stop();
        prepare();
    }
}

// The dialog leaves the players as a test needs them, with the options now
// in force (new ones after "确定"), not closed until the next load.
void SoundBoard::settingsClosed(bool testUnderWay, bool clockRunning)
{
    if (!testUnderWay) {
        close(Music);
        close(RightKey);
        close(WrongKey);
        prepare();
        return;
    }
    close(RightKey);
    close(WrongKey);
    if (m_options.optsound != 0) {
        open(RightKey, m_options.rightSoundPath);
        open(WrongKey, m_options.wrongSoundPath);
    }
    if (m_musicTouched) {
        close(Music);
        if (m_options.optmusic != 0 && !m_musicPath.isEmpty() && open(Music, m_musicPath) && clockRunning)
            player(Music).play();
    }
}

void SoundBoard::chooseMusic(const QString &name)
{
    m_musicTouched = true;
    close(Music);
    m_musicPath = inFolder(QStringLiteral("music"), name);
    emit musicPathChanged(m_musicPath);
    open(Music, m_musicPath);
}

void SoundBoard::chooseRightKey(const QString &name)
{
    close(RightKey);
    m_rightPreview = inFolder(QStringLiteral("music/right"), name);
    open(RightKey, m_rightPreview);
}

void SoundBoard::chooseWrongKey(const QString &name)
{
    close(WrongKey);
    m_wrongPreview = inFolder(QStringLiteral("music/wrong"), name);
    open(WrongKey, m_wrongPreview);
}

void SoundBoard::previewMusic()
{
    m_musicTouched = true;
    if (!m_open[Music] && !m_musicPath.isEmpty())
        open(Music, m_musicPath);
    rewindAndPlay(Music);
}

void SoundBoard::stopMusic()
{
    player(Music).stop();
}

// With key sounds off when the dialog opened, the players are closed: the
// preview opens the file the list shows rather than staying silent.
void SoundBoard::previewRightKey()
{
    if (!m_open[RightKey])
        open(RightKey, m_rightPreview);
    rewindAndPlay(RightKey);
}

void SoundBoard::previewWrongKey()
{
    if (!m_open[WrongKey])
        open(WrongKey, m_wrongPreview);
    rewindAndPlay(WrongKey);
}

} // namespace audio
