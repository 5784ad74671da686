#pragma once
// Rank records of tests the client could have run, with every figure computed
// by the client's own scoring code.

#include "client/engine/scoring.h"
#include "common/rankrecord.h"

// A test of limit minutes on article fileId that used elapsedSeconds and
// counted right and wrong characters; extra characters typed after the last
// tick (the keystroke that completed the text) change the counts only.
inline rank::RankRecord clientRecord(const QString &name, const QString &fileId, int limit,
                                     int elapsedSeconds, int right, int wrong, int extraRight = 0)
{
    const int remaining = limit * 60 - elapsedSeconds;
    const scoring::TickFigures f = scoring::tick(remaining / 60, remaining % 60, limit, right, wrong);
    rank::RankRecord r;
    r.userName = name;
    r.score = numtext::singleText(f.score);
    r.endTime = QStringLiteral("2026/5/4 9:05:03");
    r.systemUser = QStringLiteral("pupil-account");
    r.localIp = QStringLiteral("10.9.8.7");
    r.computerName = QStringLiteral("LAB-PC-07");
    r.location = QString::fromUtf8("第一机房");
    r.fileId = fileId;
    r.rightCount = QString::number(right + extraRight);
    r.wrongCount = QString::number(wrong);
    r.accuracy = scoring::rateText(scoring::accuracy(right + extraRight, wrong));
    r.speed = QString::number(f.speed);
    r.elapsed = f.elapsed;
    r.deleteCount = QStringLiteral("0");
    return r;
}
