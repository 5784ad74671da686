/*
 * Plays WAV and MIDI files through SDL2_mixer behind the AudioPlayer interface. SdlAudio owns the
 * mixer: its constructor picks a readable soundfont, claims the single global instance, opens the
 * device and hooks the mixer's end callbacks, and makePlayer gives each SdlPlayer a WAV channel of
 * its own. A player loads its file at open and then moves between closed, at start, playing and
 * paused. The music stream is shared, so m_musicOwner records whose piece is in it. The end
 * callbacks run on the audio thread and only queue a call carrying a generation number, which
 * channelEnded and musicEnded compare with the current one before telling the player.
 */
#include "client/audio/sdl/sdlaudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

namespace audio
{
namespace
{

// Holds the one SdlAudio that has the mixer. The audio-thread callbacks read it, so it is atomic,
// and the constructor sets it by compare-and-swap, so a second instance finds it taken.
std::atomic<SdlAudio *> s_instance{nullptr};

QString noDevice()
{
    return QStringLiteral("没有可用的音频设备，背景音乐和击键音效都不会播放。");
}

// FluidSynth takes any bytes after "MThd" and "plays" them as silence that
// ends at once: the chunks are checked here, so a damaged piece is said.
bool wholeMidi(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // At most 4 MiB is read, so a piece whose tracks run past that is refused.
    const QByteArray b = f.read(4 << 20);
    const auto be32 = [&b](qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); };
    // A header needs 14 bytes: "MThd", then a big-endian length at offset 4 of at least 6, with
    // the track count at offset 10.
    if (b.size() < 14 || !b.startsWith("MThd") || be32(4) < 6)
        return false;
    const int tracks = qFromBigEndian<quint16>(b.constData() + 10);
    // The first track starts after the 8-byte chunk head plus the header's stated length; with the
    // usual length 6 that is offset 14.
    qsizetype at = 8 + qsizetype(be32(4));
    for (int t = 0; t < tracks; ++t) {
        // Each track must start with "MTrk", and its length must fit in the bytes left after its
        // 8-byte head; a track of length 100 at offset 14 moves the scan on to offset 122.
        if (at + 8 > b.size() || b.mid(at, 4) != "MTrk" || be32(at + 4) > quint32(b.size() - at - 8))
            return false;
        at += 8 + qsizetype(be32(at + 4));
    }
    // A header that promises no tracks is refused as well.
    return tracks > 0;
}

} // namespace

// Both run on the mixer's audio thread: no mixer calls, only a queued call
// carrying the generation the sound had when it ended.
void channelDone(int channel)
{
    SdlAudio *audio = s_instance.load();
    if (!audio || channel < 0 || channel >= SdlAudio::kChannels)
        return;
    // The generation is read as the sound ends and compared later on the owner's thread.
    const quint32 generation = audio->m_channelGeneration[size_t(channel)].load();
    QMetaObject::invokeMethod(
        audio, [audio, channel, generation] { audio->channelEnded(channel, generation); },
        Qt::QueuedConnection);
}

void musicDone()
{
    SdlAudio *audio = s_instance.load();
    if (!audio)
        return;
    const quint32 generation = audio->m_musicGeneration.load();
    QMetaObject::invokeMethod(
        audio, [audio, generation] { audio->musicEnded(generation); }, Qt::QueuedConnection);
}

class SdlPlayer : public AudioPlayer
{
  public:
    SdlPlayer(SdlAudio *audio, int channel) : m_audio(audio), m_channel(channel) {}
    // close still needs m_audio, so it comes before forget. After detach, m_audio is null and the
    // back end is not touched.
    ~SdlPlayer() override
    {
        close();
        if (m_audio)
            m_audio->forget(this);
    }

    bool open(Device device, const QString &path, QString *error) override;
    void play() override;
    void prev() override;
    void pause() override;
    void stop() override { pause(); }
    void close() override;

    // The mixer said this player's sound ran out.
    void ended()
    {
        // Only a playing sound can end; a paused or halted one has nothing to report.
        if (m_state != State::Playing)
            return;
        m_state = State::AtStart;
        emit finished();
    }
    // The back end goes before its players.
    void detach()
    {
        close();
        m_audio = nullptr;
    }

  private:
    enum class State { Closed, AtStart, Playing, Paused };
    bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }
    void halt();

    SdlAudio *m_audio;
    int m_channel; // -1: every channel is taken
    Device m_device = Device::WaveAudio;
    State m_state = State::Closed;
    Mix_Chunk *m_chunk = nullptr;
    Mix_Music *m_music = nullptr;
};

bool SdlPlayer::open(Device device, const QString &path, QString *error)
{
    // The previous file is closed first, so a failed open leaves the player closed and silent.
    close();
    if (!m_audio || !m_audio->unavailable().isEmpty())
        return fail(error, noDevice());
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return fail(error, QStringLiteral("找不到声音文件“") + shown + QStringLiteral("”。"));
    const QByteArray name = QFile::encodeName(path);
    m_device = device;
    if (device == Device::Sequencer) {
        if (m_audio->soundFont().isEmpty())
            return fail(error,
                        QStringLiteral("没有找到MIDI音色库（timgm6mb-soundfont），背景音乐不会播放。"));
        // wholeMidi guards the load. A failed check leaves m_music null and ends in the same
        // message as a failed load.
        if (wholeMidi(path))
            m_music = Mix_LoadMUS(name.constData());
        if (!m_music)
            return fail(error,
                        QStringLiteral("背景音乐文件“") + shown + QStringLiteral("”已损坏，不能播放。"));
    } else {
        // A player made after every channel was taken can still play MIDI but never WAV.
        if (m_channel < 0)
            return fail(error, noDevice());
        m_chunk = Mix_LoadWAV(name.constData());
        if (!m_chunk)
            return fail(error, QStringLiteral("声音文件“") + shown + QStringLiteral("”已损坏，不能播放。"));
    }
    m_state = State::AtStart;
    return true;
}

void SdlPlayer::play()
{
    if (m_state == State::Closed || m_state == State::Playing)
        return;
    if (m_device == Device::Sequencer) {
        // The music stream is shared. If another player has started its piece since this one
        // paused, resuming would play the other piece, so this one starts over from the beginning
        // instead.
        if (m_state == State::Paused && m_audio->m_musicOwner == this) {
            Mix_ResumeMusic();
        } else {
            // Starting the music replaces any piece already in the stream, and the guard drops any
            // end reported for the piece it replaces.
            m_audio->guardMusic([this] { Mix_PlayMusic(m_music, 0); });
            m_audio->m_musicOwner = this;
        }
    } else if (m_state == State::Paused) {
        Mix_Resume(m_channel);
    } else {
        // The guard drops any end reported for a sound that this play cuts short on the player's
        // own channel.
        m_audio->guardChannel(m_channel, [this] { Mix_PlayChannel(m_channel, m_chunk, 0); });
    }
    m_state = State::Playing;
}

void SdlPlayer::halt()
{
    // There is nothing to halt when the player is closed or already at the start.
    if (m_state != State::Playing && m_state != State::Paused)
        return;
    if (m_device == Device::WaveAudio) {
        m_audio->guardChannel(m_channel, [this] { Mix_HaltChannel(m_channel); });
    } else if (m_audio->m_musicOwner == this) {
        m_audio->guardMusic([] { Mix_HaltMusic(); });
        m_audio->m_musicOwner = nullptr;
    }
    m_state = State::AtStart;
}

void SdlPlayer::prev()
{
    halt();
}

void SdlPlayer::pause()
{
    if (m_state != State::Playing)
        return;
    // A sequencer player that no longer owns the stream only records the pause.
    if (m_device == Device::WaveAudio)
        Mix_Pause(m_channel);
    else if (m_audio->m_musicOwner == this)
        Mix_PauseMusic();
    m_state = State::Paused;
}

void SdlPlayer::close()
{
    // The halt comes before the frees, so the mixer is not playing a chunk or piece while it is
    // freed.
    if (m_state == State::Closed && !m_chunk && !m_music)
        return;
    halt();
    if (m_chunk)
        Mix_FreeChunk(m_chunk);
    if (m_music)
        Mix_FreeMusic(m_music);
    m_chunk = nullptr;
    m_music = nullptr;
    m_state = State::Closed;
}

// ---- SdlAudio

QStringList SdlAudio::debianSoundFonts()
{
    // These are tried in this order, after any fonts from SDL_SOUNDFONTS, and the first readable
    // one wins.
    return {QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2")};
}

SdlAudio::SdlAudio() : SdlAudio(Config{}) {}

SdlAudio::SdlAudio(const Config &config) : m_bufferFrames(config.bufferFrames)
{
    QStringList fonts = config.soundFonts;
    if (fonts.isEmpty()) {
        // The variable may list several paths separated by semicolons; empty parts are skipped.
        const QString fromEnvironment = qEnvironmentVariable("SDL_SOUNDFONTS");
        if (!fromEnvironment.isEmpty())
            fonts << fromEnvironment.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        fonts << debianSoundFonts();
    }
    for (const QString &f : fonts) {
        if (QFileInfo(f).isReadable()) {
            m_soundFont = f;
            break;
        }
    }

    SdlAudio *none = nullptr;
    // Only one instance holds the mixer. A later one reports no device, and its players fail every
    // open.
    if (!s_instance.compare_exchange_strong(none, this)) {
        m_unavailable = noDevice(); // the mixer is someone else's
        return;
    }
    // SDL would take SIGTERM and SIGINT for quit events that no one reads,
    // and the client would no longer end on a logout, a shutdown or kill.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        m_unavailable = noDevice();
        // Each failed step releases the instance slot, so a later SdlAudio can try again.
        s_instance = nullptr;
        return;
    }
    Mix_Init(MIX_INIT_MID);
    // No changes allowed: SDL converts, and the buffer stays as asked.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, m_bufferFrames, nullptr, 0) < 0) {
        m_unavailable = noDevice();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_instance = nullptr;
        return;
    }
    m_opened = true;
    // There are kChannels channels, one per player, so makePlayer can give out at most 16.
    Mix_AllocateChannels(kChannels);
    if (!m_soundFont.isEmpty())
        Mix_SetSoundFonts(QFile::encodeName(m_soundFont).constData());
    Mix_ChannelFinished(channelDone);
    Mix_HookMusicFinished(musicDone);
}

SdlAudio::~SdlAudio()
{
    // Players are detached first, while the mixer is still open, so their sounds halt and their
    // later destruction does not reach this object.
    for (SdlPlayer *p : m_channelOwner)
        if (p)
            p->detach();
    if (m_musicOwner)
        m_musicOwner->detach();
    if (!m_opened)
        return;
    // Unhooked first: once these return, no callback runs or starts.
    Mix_HookMusicFinished(nullptr);
    Mix_ChannelFinished(nullptr);
    s_instance = nullptr;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioPlayer> SdlAudio::makePlayer()
{
    // Channels are never given back because m_nextChannel only grows, so after 16 players every
    // new player gets -1, even when earlier players are gone.
    const int channel = m_nextChannel < kChannels ? m_nextChannel++ : -1;
    auto player = std::make_unique<SdlPlayer>(this, channel);
    if (channel >= 0)
        m_channelOwner[size_t(channel)] = player.get();
    return player;
}

void SdlAudio::forget(SdlPlayer *player)
{
    for (SdlPlayer *&p : m_channelOwner)
        if (p == player)
            p = nullptr;
    if (m_musicOwner == player)
        m_musicOwner = nullptr;
}

void SdlAudio::channelEnded(int channel, quint32 generation)
{
    // A play moves the generation from 0 to 1 during the call and to 2 after it, so a natural end
    // carries 2 and is kept. A later halt makes it 3 during the call and 4 after, so the end
    // reported with 3 is dropped.
    if (generation != m_channelGeneration[size_t(channel)].load())
        return;
    if (SdlPlayer *p = m_channelOwner[size_t(channel)])
        p->ended();
}

void SdlAudio::musicEnded(quint32 generation)
{
    // An end is also dropped when no player owns the stream, as after a halt.
    if (generation != m_musicGeneration.load() || !m_musicOwner)
        return;
    SdlPlayer *p = m_musicOwner;
    // The owner is cleared before ended, so a player that starts again from its finished signal
    // keeps the stream it has just claimed.
    m_musicOwner = nullptr;
    p->ended();
}

} // namespace audio
