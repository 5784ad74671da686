#pragma once
// The ranking pages: UTF-8 HTML with their own small style sheet, readable on
// a phone, no scripts. They show name, location, score, speed, accuracy, time
// used and date; never what the record carries for the operator only.

#include "websvc/core/contentfolder.h"
#include "websvc/core/rankstore.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace websvc
{

constexpr int kRankingRows = 50;
constexpr int kBoardRows = 10;

// "85.5", "36": the score as the client shows it.
QString scoreText(int scoreTenths);

// One article's ranking; mine, when given, is the result just stored and is
// marked (and shown below the list when it is not among the best).
QByteArray rankingPage(const Article &article, const std::vector<RankRow> &best, qint64 total,
                       const std::optional<RankRow> &mine);

struct BoardEntry {
    Article article;
    std::vector<RankRow> best;
    qint64 total = 0;
};
QByteArray boardPage(const std::vector<BoardEntry> &entries);

// A refusal, the rate limit, a missing page: a heading and one sentence.
QByteArray messagePage(const QString &heading, const QString &message);

} // namespace websvc
