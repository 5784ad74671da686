// The SDL2_mixer back end on SDL's dummy device, which plays in real time:
// short files play to their end and say so on the window thread, halted ones
// never do, and broken files, a missing soundfont or no device leave a
// silent player instead of a crash.

#include "client/audio/sdl/sdlaudio.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace
{

using audio::AudioPlayer;
using audio::Device;
using audio::SdlAudio;

// 16-bit mono PCM at 44.1 kHz: a 440 Hz tone at half scale.
QByteArray wav(int milliseconds)
{
    const int samples = 44100 * milliseconds / 1000;
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(16000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray fmt =
        QByteArray::fromHex("01000100") + le32(44100) + le32(88200) + QByteArray::fromHex("02001000");
    return "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + fmt + "data" +
           le32(quint32(data.size())) + data;
}

// One quarter-second note (format 0, 96 ticks a quarter at 120 a minute).
QByteArray midi()
{
    const QByteArray track = QByteArray::fromHex("00c000"     // piano
                                                 "00903c64"   // C4 on
                                                 "30803c40"   // off 48 ticks later
                                                 "00ff2f00"); // end of track
    QByteArray length(4, 0);
    qToBigEndian(quint32(track.size()), length.data());
    return QByteArray::fromHex("4d546864000000060000000100604d54726b") + length + track;
}

class SdlBackEnd : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { qputenv("SDL_AUDIODRIVER", "dummy"); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write(u"short.wav", wav(60));
        write(u"long.wav", wav(400));
        write(u"note.mid", midi());
        write(u"damaged.wav", "RIFF\x10\x00\x00\x00WAVEjunkjunkjunk");
        write(u"damaged.mid", "MThd\x00\x00\x00\x06garbage");
    }
    void write(QStringView name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path(QStringView name) const { return dir.filePath(name.toString()); }

    QTemporaryDir dir;
};

// Counts ends and checks each arrives on the thread the player belongs to.
struct Ends {
    explicit Ends(AudioPlayer &p)
    {
        QObject::connect(&p, &AudioPlayer::finished, [this] {
            ++count;
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
        });
    }
    int count = 0;
    bool onWindowThread = true;
};

TEST_F(SdlBackEnd, WavAndMidiPlayToTheirEndOnce)
{
    SdlAudio audio;
    ASSERT_EQ(audio.unavailable(), QString());
    ASSERT_FALSE(audio.soundFont().isEmpty()) << "a General MIDI soundfont (timgm6mb-soundfont)";
    auto wave = audio.makePlayer();
    auto music = audio.makePlayer();
    QString error;
    ASSERT_TRUE(wave->open(Device::WaveAudio, path(u"short.wav"), &error)) << error.toStdString();
    ASSERT_TRUE(music->open(Device::Sequencer, path(u"note.mid"), &error)) << error.toStdString();
    Ends waveEnds(*wave), musicEnds(*music);
    music->prev();
    music->play();
    wave->prev();
    wave->play();
    QTRY_COMPARE_WITH_TIMEOUT(waveEnds.count, 1, 3000);
    // The sequencer's end comes some 3 s after the last note.
    QTRY_COMPARE_WITH_TIMEOUT(musicEnds.count, 1, 10000);
    EXPECT_TRUE(waveEnds.onWindowThread);
    EXPECT_TRUE(musicEnds.onWindowThread);

    // Played again from the start, the sound ends again.
    wave->prev();
    wave->play();
    QTRY_COMPARE_WITH_TIMEOUT(waveEnds.count, 2, 3000);
    EXPECT_EQ(musicEnds.count, 1);
}

TEST_F(SdlBackEnd, HaltedSoundsNeverSayTheyEnded)
{
    SdlAudio audio;
    auto rewound = audio.makePlayer();
    auto closed = audio.makePlayer();
    auto paused = audio.makePlayer();
    auto witness = audio.makePlayer();
    for (AudioPlayer *p : {rewound.get(), closed.get(), paused.get(), witness.get()})
        ASSERT_TRUE(p->open(Device::WaveAudio, path(u"long.wav"), nullptr));
    Ends rewoundEnds(*rewound), closedEnds(*closed), pausedEnds(*paused), witnessEnds(*witness);
    for (AudioPlayer *p : {rewound.get(), closed.get(), paused.get()})
        p->play();
    // A key sound struck again before it ended: only the second one ends.
    rewound->prev();
    rewound->play();
    closed->close();
    paused->pause();
    // What the mixer reports for the halts is already queued: none of it
    // passes for an end.
    QCoreApplication::processEvents();
    EXPECT_EQ(rewoundEnds.count + closedEnds.count + pausedEnds.count, 0);
    witness->play(); // started last, so the others would have ended before it
    QTRY_COMPARE_WITH_TIMEOUT(witnessEnds.count, 1, 3000);
    QCoreApplication::processEvents();
    EXPECT_EQ(rewoundEnds.count, 1);
    EXPECT_EQ(closedEnds.count, 0);
    EXPECT_EQ(pausedEnds.count, 0);
    // Continued, the paused one plays out its rest.
    paused->play();
    QTRY_COMPARE_WITH_TIMEOUT(pausedEnds.count, 1, 3000);
}

TEST_F(SdlBackEnd, BrokenFilesAndAMissingSoundfontLeaveSilentPlayers)
{
    SdlAudio::Config config;
    config.soundFonts = {path(u"none.sf2")};
    SdlAudio audio(config);
    ASSERT_EQ(audio.unavailable(), QString());
    EXPECT_EQ(audio.soundFont(), QString());
    auto p = audio.makePlayer();
    const struct {
        Device device;
        const char16_t *file;
        const char *says;
    } cases[] = {
        {Device::WaveAudio, u"damaged.wav", "已损坏"},
        {Device::WaveAudio, u"missing.wav", "找不到声音文件"},
        {Device::Sequencer, u"note.mid", "MIDI音色库"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.file).toStdString());
        QString error;
        EXPECT_FALSE(p->open(c.device, path(c.file), &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        for (int i = 0; i < 2; ++i) {
            p->prev();
            p->play();
            p->pause();
            p->stop();
        }
        p->close();
    }
    // The same player, and the mixer, still play a sound file.
    Ends ends(*p);
    ASSERT_TRUE(p->open(Device::WaveAudio, path(u"short.wav"), nullptr));
    p->play();
    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 1, 3000);

    // The mixer is global: a second back end beside this one stays silent.
    SdlAudio other;
    EXPECT_FALSE(other.unavailable().isEmpty());
    auto q = other.makePlayer();
    EXPECT_FALSE(q->open(Device::WaveAudio, path(u"short.wav"), nullptr));
}

TEST_F(SdlBackEnd, DamagedMidiIsRefused)
{
    SdlAudio audio;
    auto p = audio.makePlayer();
    QString error;
    EXPECT_FALSE(p->open(Device::Sequencer, path(u"damaged.mid"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("已损坏"))) << error.toStdString();
    p->play();
    p->close();
}

// SDL would turn them into quit events nobody reads: the client could then
// not be stopped by a logout, a shutdown or kill.
TEST_F(SdlBackEnd, StopSignalsStillEndTheProgram)
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    SdlAudio audio;
    ASSERT_EQ(audio.unavailable(), QString());
    for (const int s : {SIGTERM, SIGINT}) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(s, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << s;
    }
}

TEST_F(SdlBackEnd, NoDeviceIsSaidAndEveryCommandIsSilent)
{
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    {
        SdlAudio audio;
        EXPECT_EQ(audio.unavailable(), QStringLiteral("没有可用的音频设备，背景音乐和击键音效都不会播放。"));
        auto p = audio.makePlayer();
        QString error;
        EXPECT_FALSE(p->open(Device::WaveAudio, path(u"short.wav"), &error));
        EXPECT_EQ(error, audio.unavailable());
        p->prev();
        p->play();
        p->close();
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    SdlAudio again; // the mixer is free again afterwards
    EXPECT_EQ(again.unavailable(), QString());
}

} // namespace
