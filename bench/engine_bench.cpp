// Costs of the practice engine's per-key steps in a 1,000,000-character
// article, and of loading and normalising such an article. A key must cost
// the same at the start as deep in the text, its character counts included.
#include "client/engine/practiceengine.h"
#include "common/gbk.h"
#include "common/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "sampletext.h"

#include <benchmark/benchmark.h>

#include "support/quietprompts.h"

#include <chrono>
#include <memory>

namespace
{

using Clock = std::chrono::steady_clock;

class NullDesktop : public QuietPrompts,
                    public engine::SilentSounds,
                    public engine::WindowPort,
                    public desktop::Clock
{
  public:
    engine::Ports ports()
    {
        engine::Ports p;
        p.prompts = this;
        p.window = this;
        p.sounds = this;
        p.clock = this;
        return p;
    }
    void showResult(const engine::ResultView &) override {}
    void setTimerEnabled(engine::Timer, bool) override {}
    void focusInput() override {}
    void processEvents() override {}
    void setBusyCursor(bool) override {}
    void showCredits() override {}
    void openArticleChooser() override {}
    std::optional<QString> askTime(const QString &) override { return std::nullopt; }
    QDateTime now() override { return {}; }
    double random() override { return 0.5; }
};

constexpr qsizetype kArticle = 1'000'000;
constexpr int kWidth = 38;

// An engine with a 1,000,000-character standard text, running, with the
// first `typed` characters typed right.
struct Session {
    QTemporaryDir dir;
    NullDesktop desk;
    std::unique_ptr<engine::PracticeEngine> eng;

    explicit Session(qsizetype typed)
    {
        programfolder::setPath(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Files"));
        QString text;
        text.reserve(kArticle);
        for (qsizetype i = 0; i < kArticle; ++i)
            text.append(QChar(char16_t(0x4E00 + i % 3000)));
        QFile f(dir.filePath(QStringLiteral("Files/long.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(gbk::encode(text));
        f.close();
        eng = std::make_unique<engine::PracticeEngine>(desk.ports());
        engine::PracticeOptions o;
        o.notesum = kWidth;
        o.optsound = 0;
        eng->applyOptions(o);
        eng->setTimeLimit(30000);
        eng->loadLocalArticle(QStringLiteral("long.txt"));
        eng->begin();
        eng->commitText(QStringView(eng->standardText()).first(typed));
    }
    ~Session() { programfolder::clearOverride(); }
    QChar expected() const { return eng->standardText()[eng->inputText().size()]; }
};

void timed(benchmark::State &state, Clock::time_point from)
{
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
}

// Ten keys in the middle of a line (no line advance), taken back untimed.
void BM_KeyInLine(benchmark::State &state)
{
    const qsizetype at = state.range(0);
    Session s(at - at % kWidth + 5);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 10; ++k)
            s.eng->keyPress(s.expected());
        timed(state, t0);
        for (int k = 0; k < 10; ++k)
            s.eng->keyPress(QChar(u'\b'));
    }
    state.SetItemsProcessed(state.iterations() * 10);
    state.counters["right"] = double(s.eng->rightCount());
}
BENCHMARK(BM_KeyInLine)->Arg(10)->Arg(500'000)->Arg(999'000)->UseManualTime();

// Ten wrong keys in the middle of a line: each adds to the character counts
// and to a confusion, and must cost the same deep in the text as at its start.
void BM_WrongKeyInLine(benchmark::State &state)
{
    const qsizetype at = state.range(0);
    Session s(at - at % kWidth + 5);
    char16_t wrong = 0x6000;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 10; ++k)
            s.eng->keyPress(QChar(wrong++ % 0x800 + 0x6000));
        timed(state, t0);
        for (int k = 0; k < 10; ++k)
            s.eng->keyPress(QChar(u'\b'));
    }
    state.SetItemsProcessed(state.iterations() * 10);
    state.counters["confusions"] = double(s.eng->charTally().confusions().size());
}
BENCHMARK(BM_WrongKeyInLine)->Arg(10)->Arg(500'000)->UseManualTime();

// The key that completes a line and moves the comparison line on.
void BM_LineAdvance(benchmark::State &state)
{
    const qsizetype at = state.range(0);
    Session s(at - at % kWidth + kWidth - 1);
    for (auto _ : state) {
        const QChar c = s.expected();
        const auto t0 = Clock::now();
        s.eng->keyPress(c);
        timed(state, t0);
        s.eng->keyPress(QChar(u'\b'));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineAdvance)->Arg(10)->Arg(500'000)->UseManualTime();

// Backspace right after a line's last character: the line and its cells come back.
void BM_BackspaceOverLineBoundary(benchmark::State &state)
{
    const qsizetype at = state.range(0);
    Session s(at - at % kWidth + kWidth);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.eng->keyPress(QChar(u'\b'));
        timed(state, t0);
        s.eng->keyPress(s.expected());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackspaceOverLineBoundary)->Arg(38)->Arg(500'000)->UseManualTime();

// Reading, decoding, joining and normalising a 1,000,000-character file.
void BM_LoadArticle(benchmark::State &state)
{
    QTemporaryDir dir;
    programfolder::setPath(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Files"));
    QFile f(dir.filePath(QStringLiteral("Files/long.txt")));
    f.open(QIODevice::WriteOnly);
    f.write(gbk::encode(sampleArticle(state.range(0))));
    f.close();
    NullDesktop desk;
    engine::PracticeEngine eng(desk.ports());
    for (auto _ : state)
        eng.loadLocalArticle(QStringLiteral("long.txt"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["standard"] = double(eng.standardText().size());
    programfolder::clearOverride();
}
BENCHMARK(BM_LoadArticle)->Arg(kArticle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
