#pragma once
// "错字练习": a practice article made of sentences from the shipped articles
// that hold the pupil's weakest characters, the weakest favoured. It is
// written as an article file of its own, so the practice window loads it like
// any local article and its test is stored like any other.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace shell
{
class UserStore;
}

namespace mistakepractice
{

inline constexpr int kMinLength = 300;
inline constexpr int kMaxLength = 600;
inline constexpr int kWeakUsed = 10;

// The article's file in the Files folder; never a source of sentences.
QString fileName(); // 错字练习.txt

// The sentences of an article's text: split after 。！？； (with any closing
// quote), each normalised as a loaded article is. Titles, author lines and
// other pieces without an end mark are not sentences.
QStringList sentencesOf(const QString &text);
// Every sentence of the articles in the Files folder but our own, once each.
QStringList shippedSentences();

// Sentences holding the weak characters (weakest first in weak), chosen so
// that each adds the most weight per character, a character's weight
// falling each time it is already in: the weakest come first and most
// often, and as many different ones as fit. Between kMinLength and
// kMaxLength characters, sentences repeated when too few hold them. Empty
// when no sentence holds any of them.
QString build(const QList<QChar> &weak, const QStringList &sentences);

struct Outcome {
    bool ready = false; // the article is written: load fileName()
    QString message;    // why not, in Chinese
};
// The user's weakest characters, the shipped sentences, the article file.
Outcome prepare(shell::UserStore &store, const QString &user);

} // namespace mistakepractice
