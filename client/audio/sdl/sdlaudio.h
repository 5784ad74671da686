#pragma once
// The audio back end on SDL2_mixer: WAV files on mixer channels of their own
// (one per player, loaded whole at open, so a key sound starts without
// touching the disk), MIDI as the mixer's one music stream through FluidSynth
// and a General MIDI soundfont. One SdlAudio at a time: the mixer is global.
//
// The mixer reports ends on its audio thread; they reach the players as
// queued calls on this object's thread. Every command that can halt a sound
// moves the player's generation on, so an end the mixer reports for a halt,
// or for a sound already replaced, never passes for the end of a piece.

#include "client/audio/audioplayer.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <atomic>

namespace audio
{

class SdlPlayer;

class SdlAudio : public QObject, public AudioOutput
{
    Q_OBJECT
  public:
    static constexpr int kRate = 44100;
    // 512 frames at 44.1 kHz: 11.6 ms from the mixer call to the sound card
    // at worst, small enough for a key sound, large enough not to stutter
    // on a busy school machine.
    static constexpr int kBufferFrames = 512;
    static constexpr int kChannels = 16;

    struct Config {
        int bufferFrames = kBufferFrames;
        // Soundfonts to try in order; empty: $SDL_SOUNDFONTS, then Debian's.
        QStringList soundFonts;
    };

    SdlAudio();
    explicit SdlAudio(const Config &config);
    ~SdlAudio() override;

    std::unique_ptr<AudioPlayer> makePlayer() override;
    QString unavailable() const override { return m_unavailable; }
    QString soundFont() const { return m_soundFont; } // empty: MIDI stays silent
    int bufferFrames() const { return m_bufferFrames; }

    // TimGM6mb first: 6 MB that load in a twentieth of a second per piece,
    // where FluidR3 takes 170 MB of memory and most of a second.
    static QStringList debianSoundFonts();

  private:
    friend class SdlPlayer;
    friend void channelDone(int channel);
    friend void musicDone();

    // Call f (a mixer call that may halt a sound) so that any end reported
    // meanwhile, or earlier for the sound it replaces, is dropped.
    template <class F> void guardChannel(int channel, F f)
    {
        ++m_channelGeneration[size_t(channel)];
        f();
        ++m_channelGeneration[size_t(channel)];
    }
    template <class F> void guardMusic(F f)
    {
        ++m_musicGeneration;
        f();
        ++m_musicGeneration;
    }
    void channelEnded(int channel, quint32 generation);
    void musicEnded(quint32 generation);
    void forget(SdlPlayer *player);

    QString m_unavailable;
    QString m_soundFont;
    int m_bufferFrames = kBufferFrames;
    bool m_opened = false;
    int m_nextChannel = 0;
    std::array<SdlPlayer *, kChannels> m_channelOwner{};
    SdlPlayer *m_musicOwner = nullptr; // the player whose piece is in the music stream
    std::array<std::atomic<quint32>, kChannels> m_channelGeneration{};
    std::atomic<quint32> m_musicGeneration{0};
};

} // namespace audio
