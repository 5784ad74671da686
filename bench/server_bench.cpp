// The live score table at the size of a very large exam: one result comes
// in and the teacher ranks again.
#include "server/core/scoretable.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_RankAfterOneScore(benchmark::State &state)
{
    const int rows = int(state.range(0));
    ScoreTable table;
    const QString multi = QStringLiteral("NOMULTI");
    const QString paper = QStringLiteral("试卷");
    auto result = [&](int candidate, int right) {
        return lanmsg::Score{paper,
                             QString::number(100000 + candidate),
                             QStringLiteral("考生"),
                             QStringLiteral("10分00秒"),
                             QString::number(right),
                             QStringLiteral("3"),
                             QStringLiteral("99%"),
                             QString::number(right / 10),
                             QString::number(right / 10.0)};
    };
    for (int i = 0; i < rows; ++i)
        table.score(result(i, (i * 7919) % 20000), QStringLiteral("9:00"), QStringLiteral("10.0.0.1"), multi);
    table.sortNumerically(ScoreTable::Score, true);
    int next = 0;
    for (auto _ : state) {
        // A candidate somewhere in the table sends a new result.
        next = (next + 40503) % rows;
        table.score(result(next, (next * 104729) % 20000), QStringLiteral("9:30"), QStringLiteral("10.0.0.1"),
                    multi);
        table.sortNumerically(ScoreTable::Score, true);
        benchmark::DoNotOptimize(table.cell(0, ScoreTable::Rank));
    }
}
BENCHMARK(BM_RankAfterOneScore)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
