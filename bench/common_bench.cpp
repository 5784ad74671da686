// Costs of the shared text steps on large inputs.
#include "common/gbk.h"
#include "common/lanframer.h"
#include "common/textnorm.h"

#include "sampletext.h"

#include <benchmark/benchmark.h>

namespace
{

// Each pass encodes the whole article and decodes the result, so the time covers the round trip;
// items processed counts characters of the article, not bytes.
void BM_GbkEncodeDecode(benchmark::State &state)
{
    const QString text = sampleArticle(state.range(0));
    for (auto _ : state) {
        const QByteArray b = gbk::encode(text);
        benchmark::DoNotOptimize(gbk::decode(b));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GbkEncodeDecode)->Arg(1000000);

void BM_NormaliseSteps(benchmark::State &state)
{
    const QString text = sampleArticle(state.range(0));
    // The three steps run in this order, each on the previous one's result, so keepDoubleByte sees
    // text already made full-width and free of line breaks.
    for (auto _ : state)
        benchmark::DoNotOptimize(textnorm::keepDoubleByte(textnorm::removeCrLf(textnorm::toFullWidth(text))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NormaliseSteps)->Arg(1000000);

void BM_FramerByteByByte(benchmark::State &state)
{
    // Repeats the record until the stream holds at least 60000 bytes, so it ends on a whole
    // record.
    QByteArray stream;
    while (stream.size() < 60000)
        stream += "#SCORE#\xCA\xD4\xBE\xED#A01#\xD3\xC3#3#120#3#97%#35#85.5#";
    // A fresh Framer per pass, fed one byte per call, so the cost of resuming a partial message is
    // measured for every byte.
    for (auto _ : state) {
        lanmsg::Framer f;
        QList<lanmsg::FramedMessage> out;
        for (char c : stream)
            f.feed(QByteArrayView(&c, 1), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_FramerByteByByte);

} // namespace

BENCHMARK_MAIN();
