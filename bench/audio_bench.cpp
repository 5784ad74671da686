// Latency of a key sound: from the key reaching the practice engine (what the
// window does with a key event) to the return of the mixer call that starts
// the sound, with the real SDL2_mixer back end on SDL's dummy device. The
// sound is heard at most one mixer buffer later (buffer_ms), plus whatever
// the desktop's sound server adds.
//
//   arg 0: no players (the engine's own cost)
//   arg 1: key sounds
//   arg 2: key sounds while a MIDI piece plays (FluidSynth renders on the
//          audio thread and holds the mixer's lock meanwhile)
#include "client/audio/sdl/sdlaudio.h"
#include "client/audio/soundboard.h"
#include "client/engine/practiceengine.h"
#include "common/gbk.h"
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include "support/quietprompts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

class NullDesktop : public QuietPrompts, public engine::WindowPort, public desktop::Clock
{
  public:
    void showResult(const engine::ResultView &) override {}
    void setTimerEnabled(engine::Timer, bool) override {}
    void focusInput() override {}
    void processEvents() override {}
    void setBusyCursor(bool) override {}
    void showCredits() override {}
    void openArticleChooser() override {}
    std::optional<QString> askTime(const QString &) override { return std::nullopt; }
    QDateTime now() override { return {}; }
    double random() override { return 0.0; }
};

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// A 40 ms tick as click.wav is: 16-bit mono at 44.1 kHz.
QByteArray tick()
{
    QByteArray data;
    for (int i = 0; i < 1764; ++i) {
        const auto v = qint16(12000 * std::sin(2 * M_PI * 2600 * i / 44100.0) * (1764 - i) / 1764);
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    return "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) +
           QByteArray::fromHex("01000100") + le32(44100) + le32(88200) + QByteArray::fromHex("02001000") +
           "data" + le32(quint32(data.size())) + data;
}

// Four minutes of chords: the sequencer busy for the whole measurement.
QByteArray longPiece()
{
    QByteArray track = QByteArray::fromHex("00c000");
    for (int i = 0; i < 960; ++i) {
        const char note = char(48 + (i * 5) % 24);
        track += QByteArray::fromHex("00") + char(0x90) + note + char(90);
        track += QByteArray::fromHex("00") + char(0x90) + char(note + 4) + char(80);
        track += QByteArray::fromHex("30") + char(0x80) + note + char(64);
        track += QByteArray::fromHex("00") + char(0x80) + char(note + 4) + char(64);
    }
    track += QByteArray::fromHex("00ff2f00");
    QByteArray length(4, 0);
    qToBigEndian(quint32(track.size()), length.data());
    return QByteArray::fromHex("4d546864000000060000000100604d54726b") + length + track;
}

struct Session {
    QTemporaryDir dir;
    NullDesktop desk;
    engine::SilentSounds silence;
    std::unique_ptr<audio::SdlAudio> output;
    std::unique_ptr<audio::SoundBoard> board;
    std::unique_ptr<engine::PracticeEngine> eng;

    explicit Session(int mode)
    {
        programfolder::setPath(dir.path());
        QString text;
        for (int i = 0; i < 200'000; ++i)
            text.append(QChar(char16_t(0x4E00 + i % 3000)));
        write(dir.filePath(QStringLiteral("Files/long.txt")), gbk::encode(text));
        write(dir.filePath(QStringLiteral("music/right/click.wav")), tick());
        write(dir.filePath(QStringLiteral("music/wrong/wa.wav")), tick());
        write(dir.filePath(QStringLiteral("music/else/stop.wav")), tick());
        write(dir.filePath(QStringLiteral("music/long.mid")), longPiece());
        engine::Ports p;
        p.prompts = &desk;
        p.window = &desk;
        p.clock = &desk;
        p.sounds = &silence;
        if (mode > 0) {
            output = std::make_unique<audio::SdlAudio>();
            board = std::make_unique<audio::SoundBoard>(*output, desk);
            p.sounds = board.get();
        }
        eng = std::make_unique<engine::PracticeEngine>(p);
        engine::PracticeOptions o;
        o.optsound = 1;
        o.optmusic = mode == 2 ? 2 : 0;
        o.music = QStringLiteral("long.mid");
        eng->applyOptions(o);
        eng->setTimeLimit(30000);
        eng->loadLocalArticle(QStringLiteral("long.txt"));
        if (board)
            board->openTimerFired();
        eng->begin();
    }
    ~Session()
    {
        eng.reset();
        board.reset();
        output.reset();
        programfolder::clearOverride();
    }
    QChar expected() const { return eng->standardText()[eng->inputText().size()]; }
};

void BM_KeyToMixerCall(benchmark::State &state)
{
    Session s(int(state.range(0)));
    if (state.range(0) > 0 && !s.output->unavailable().isEmpty()) {
        state.SkipWithError("no audio device");
        return;
    }
    std::vector<double> took;
    took.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.eng->keyPress(s.expected());
        took.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        state.SetIterationTime(took.back());
        s.eng->keyPress(QChar(u'\b')); // untimed, and plays nothing
    }
    // The tail matters for a key sound, not the mean: a late tick is heard late.
    std::sort(took.begin(), took.end());
    state.counters["p99_us"] = took[took.size() * 99 / 100] * 1e6;
    state.counters["max_us"] = took.back() * 1e6;
    state.counters["buffer_frames"] = audio::SdlAudio::kBufferFrames;
    state.counters["buffer_ms"] = 1000.0 * audio::SdlAudio::kBufferFrames / audio::SdlAudio::kRate;
}
BENCHMARK(BM_KeyToMixerCall)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The dummy device plays in real time like a sound card, so the mixer's
    // audio thread runs as it would; SDL_AUDIODRIVER chooses another.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
