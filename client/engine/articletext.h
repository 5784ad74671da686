#pragma once
// How an article file, a downloaded Internet article or an exam paper
// becomes the text to copy. Each step is one pass over the text; texts of a
// million characters and more are fine.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace articletext
{

inline constexpr qsizetype kEndMarkerLength = 5;

// "全文结束。" after an odd number of local/Internet loads, "本文结束。" after
// an even one, so two loads in a row never end alike.
QString endMarker(qint64 loadCount);
QString paperEndMarker(); // always "全文结束。"

// GBK bytes of an article file, decoded, lines joined with nothing between
// them (CR LF and lone CR end a line; a lone LF stays in the line).
QString joinLines(QByteArrayView bytes);

// How many characters the random start keeps of a text of length L, for a
// draw r in [0, 1): floor(L/2 * r + L/2), i.e. a suffix starting in the
// first half.
qsizetype randomStartLength(qsizetype length, double r);
QString randomStart(const QString &text, double r);

// From the joined file text (after any random start): full width, CR LF
// pairs removed, "\" to "、", "　" removed when noSpace, double-byte GBK only.
QString normaliseLocal(QStringView joined, bool noSpace);

// The downloaded text: half-width spaces removed, full width, CR LF pairs
// removed, "\" to "、", the first two characters dropped when there are more
// than two, "　" removed when noSpace, double-byte GBK only.
QString normaliseInternet(QStringView downloaded, bool noSpace);

// The "Files" folder of the program folder, its name matched without regard
// to case (it need not exist).
QString articleFolder();
// Where the client writes an article of its own making: the article folder,
// or its twin in the user's data folder when the program folder is read-only
// (readArticleFile looks there too).
QString writableArticleFolder();

// The article file in the "Files" folder of the program folder (the folder
// name matched without regard to case); nothing when it cannot be read.
std::optional<QByteArray> readArticleFile(const QString &fileName);

} // namespace articletext
