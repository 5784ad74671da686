#pragma once
// Whether a decoded rank record describes a test the client could have
// produced: its numbers where numbers belong, an article we serve, and
// right, wrong, accuracy, speed and score agreeing with each other and with
// the time used, computed exactly as the client computes them.

#include "common/rankrecord.h"
#include "websvc/core/contentfolder.h"

#include <QString>

#include <optional>

namespace websvc
{

// Above any typist's record, in characters per minute.
constexpr int kMaxHumanSpeed = 400;
// Characters that may change between the last clock tick (which set speed
// and score) and the keystroke that completed the text.
constexpr int kLastSecondCharacters = 10;

struct CheckedResult {
    QString name;
    QString location;
    int scoreTenths = 0;
    int speed = 0;
    int accuracy = 0;
    int right = 0;
    int wrong = 0;
    int elapsedSeconds = 0;
    QString elapsedText;
    int deleteCount = 0;
};

struct CheckOutcome {
    std::optional<CheckedResult> result;
    QString refusal; // shown to the pupil when there is no result
};

// articleLength: characters of the article's text, when known.
CheckOutcome checkRecord(const rank::RankRecord &record, const Article *article,
                         std::optional<qsizetype> articleLength);

} // namespace websvc
