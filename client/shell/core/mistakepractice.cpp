/*
 * Builds the mistake-practice article from the user's weakest characters. shippedSentences reads
 * every article file except the practice file itself, splits each into sentences with sentencesOf
 * and drops repeats. build then greedily picks the sentences that carry the most weak-character
 * weight per character until the article is long enough. prepare joins these steps: it takes the
 * weak characters from the stored statistics and writes the result in GBK, one sentence per line,
 * into the writable article folder. Each failure comes back as an Outcome with a Chinese message.
 */
#include "client/shell/core/mistakepractice.h"

#include "client/engine/articletext.h"
#include "client/shell/core/charstore.h"
#include "client/shell/core/progress.h"
#include "client/shell/core/userstore.h"
#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace mistakepractice
{
namespace
{

// Only these four full-width marks cut a line into sentences.
bool endsSentence(QChar c)
{
    return c == u'。' || c == u'！' || c == u'？' || c == u'；';
}

// Closing marks that stay with the sentence before them, so a quote or bracket after 。 never
// starts the next sentence.
bool closesQuote(QChar c)
{
    return c == u'”' || c == u'’' || c == u'」' || c == u'』' || c == u'）';
}

} // namespace

QString fileName()
{
    return QStringLiteral("错字练习.txt");
}

QStringList sentencesOf(const QString &text)
{
    QStringList out;
    // Line by line, so that a title never runs into the sentence after it.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        // Each line is normalised before it is split, so the marks tested below are those of the
        // normalised text.
        const QString line = articletext::normaliseLocal(raw, true);
        qsizetype start = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (!endsSentence(line[i]))
                continue;
            // A run of end marks and closing quotes joins this sentence: in 他说：“好！”。 the cut falls
            // after the last 。, not after ！.
            while (i + 1 < line.size() && (endsSentence(line[i + 1]) || closesQuote(line[i + 1])))
                ++i;
            out.append(line.mid(start, i + 1 - start));
            // start restarts on each line, so text after a line's last end mark is never appended;
            // this is how titles and author lines drop out.
            start = i + 1;
        }
    }
    return out;
}

QStringList shippedSentences()
{
    const QDir folder(articletext::articleFolder());
    QStringList out;
    QSet<QString> seen;
    // The files are sorted by name, so the sentence order is the same on each run, and so are
    // build's ties.
    const QStringList files = folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        // Skipping the practice file keeps an earlier article from feeding its own sentences back
        // in.
        if (f.compare(fileName(), Qt::CaseInsensitive) == 0)
            continue;
        const auto bytes = articletext::readArticleFile(f);
        // A file that cannot be read is passed over instead of failing the whole collection.
        if (!bytes)
            continue;
        // seen keeps only the first occurrence of a sentence shared by several articles, in file
        // order.
        for (const QString &s : sentencesOf(gbk::decode(*bytes)))
            if (!seen.contains(s)) {
                seen.insert(s);
                out.append(s);
            }
    }
    return out;
}

QString build(const QList<QChar> &weak, const QStringList &sentences)
{
    // One usable sentence: it points into sentences, which must outlive this call, and counts how
    // often it has been added.
    struct Candidate {
        const QString *text;
        QList<int> weakIn; // indices into weak, once per occurrence
        int uses = 0;
    };
    QList<Candidate> candidates;
    for (const QString &s : sentences) {
        // A sentence longer than kMaxLength could never fit, so it is dropped here.
        if (s.size() > kMaxLength)
            continue;
        Candidate c{&s, {}, 0};
        for (QChar ch : s) {
            const qsizetype k = weak.indexOf(ch);
            if (k >= 0)
                c.weakIn.append(int(k));
        }
        // Sentences without any weak character never enter the article.
        if (!c.weakIn.isEmpty())
            candidates.append(c);
    }
    if (candidates.isEmpty())
        return {};

    // included[k] counts how often weak character k is already in the article.
    QList<int> included(weak.size(), 0);
    // With 10 weak characters, rank 0 weighs 10. A sentence holding it twice while it is already
    // in once scores 10/2 + 10/4 = 7.5. For a 15-character sentence that gives 0.5, or 0.1 once
    // the sentence has been used.
    const auto gain = [&](const Candidate &c) {
        double g = 0;
        QList<int> extra(weak.size(), 0);
        for (int k : c.weakIn) {
            const double weight = double(weak.size() - k); // the weakest weighs most
            g += weight / std::pow(2.0, included[k] + extra[k]);
            ++extra[k];
        }
        // A sentence already in counts again only to reach the length.
        return g / double(c.text->size()) / double(1 + 4 * c.uses);
    };
    const auto allIn = [&] {
        return std::all_of(included.cbegin(), included.cend(), [](int n) { return n > 0; });
    };
    // Once this is false, more text past the minimum could only add repeats.
    const auto anyLeftHolds = [&] {
        for (const Candidate &c : candidates)
            if (c.uses == 0)
                for (int k : c.weakIn)
                    if (included[k] == 0)
                        return true;
        return false;
    };

    QString article;
    // Each pass appends the fitting candidate with the highest gain; ties go to the earlier
    // sentence, because only a strictly higher gain replaces best.
    while (true) {
        const bool longEnough = article.size() >= kMinLength;
        // Past the least length only a character still missing is worth more text.
        if (longEnough && (allIn() || !anyLeftHolds()))
            break;
        Candidate *best = nullptr;
        double bestGain = -1;
        for (Candidate &c : candidates) {
            if (article.size() + c.text->size() > kMaxLength)
                continue;
            if (longEnough && c.uses > 0)
                continue;
            const double g = gain(c);
            if (g > bestGain) {
                bestGain = g;
                best = &c;
            }
        }
        // Nothing fits in the room left, so the article can end shorter than kMinLength.
        if (!best)
            break;
        article += *best->text;
        ++best->uses;
        for (int k : best->weakIn)
            ++included[k];
    }
    return article;
}

Outcome prepare(shell::UserStore &store, const QString &user)
{
    QList<shell::CharStat> stats;
    if (!store.readCharStats(user, &stats))
        return {false, store.lastError()};
    // weak keeps the ranking order, so in build the weakest character carries the largest weight.
    const QList<progress::WeakChar> weakest = progress::weakest(stats, kWeakUsed);
    if (weakest.isEmpty())
        return {false, QStringLiteral("还没有打错过的汉字。先做几次测试，再来练习错字吧。")};
    QList<QChar> weak;
    for (const progress::WeakChar &w : weakest)
        weak.append(w.ch);
    const QString article = build(weak, shippedSentences());
    if (article.isEmpty())
        return {false, QStringLiteral("文章库里没有含这些错字的句子，无法生成错字练习。")};

    // One sentence a line keeps the file readable; loading joins the lines.
    QString lines;
    // build joins sentences without a break, so the article is split again to put one sentence on
    // each line.
    for (const QString &s : sentencesOf(article))
        lines += s + QStringLiteral("\r\n");
    // QSaveFile replaces the practice file only on commit, so a failed write leaves the earlier
    // file in place.
    QDir().mkpath(articletext::writableArticleFolder());
    QSaveFile f(articletext::writableArticleFolder() + u'/' + fileName());
    if (!f.open(QIODevice::WriteOnly) || f.write(gbk::encode(lines)) < 0 || !f.commit())
        return {false, QStringLiteral("无法写入错字练习文章“") + fileName() +
                           QStringLiteral("”，请检查程序文件夹中的Files文件夹是否可写。")};
    return {true, {}};
}

} // namespace mistakepractice
