/*
 * Tests websvc::checkRecord against records built by clientRecord with the client's scoring. The
 * first test sweeps limits, elapsed times, counts and extra characters, and expects every
 * plausible record to pass. The second starts from one valid 10-minute record and applies a single
 * edit, or different counts, per case. It expects only the unedited case to pass, with a refusal
 * text present exactly when the record is refused. A final check passes no article and expects a
 * refusal.
 */
#include "websvc/core/rankcheck.h"

#include "results.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Builds the catalogue entry that checkRecord compares against; only minutes varies, and the id
// matches the fileId of the records.
websvc::Article article(int minutes)
{
    websvc::Article a;
    a.fileId = QStringLiteral("a1");
    a.title = QStringLiteral("t");
    a.minutes = minutes;
    return a;
}

// Every figure the client's scoring produces must pass, on the tick that
// ends a timed test and between ticks when the text is completed.
TEST(RankCheck, AcceptsWhatTheClientComputes)
{
    int checked = 0;
    for (const int limit : {1, 5, 10, 50})
        for (const int elapsed : {1, 7, 59, 60, 61, 119, 299, 600, 3000})
            for (const auto &[right, wrong] : {std::pair(1, 0), {30, 2}, {300, 20}, {123, 45}, {997, 3}})
                for (const int extra : {0, 1, 10}) {
                    // Skips times past the limit, and extra characters on the tick where time runs
                    // out. For example, limit 1 with 60 seconds elapsed leaves no time, so any
                    // later characters would come after a time-out.
                    if (elapsed > limit * 60 || (extra && elapsed == limit * 60))
                        continue;
                    const rank::RankRecord r = clientRecord(QStringLiteral("张三"), QStringLiteral("a1"),
                                                            limit, elapsed, right, wrong, extra);
                    // The client sends no score of 0, nor could anyone type that fast.
                    if (r.score == u"0" || r.speed.toInt() > websvc::kMaxHumanSpeed)
                        continue;
                    // The 50-minute records are checked against an article of 0 minutes, so they
                    // must also pass when the article's minutes is 0.
                    const websvc::Article a = article(limit == 50 ? 0 : limit);
                    // The third argument here, 5000, is above every right-plus-wrong total in the
                    // sweep (the largest is 997 + 3 = 1000).
                    const websvc::CheckOutcome o = websvc::checkRecord(r, &a, 5000);
                    EXPECT_TRUE(o.result) << r.text().toStdString() << " " << o.refusal.toStdString();
                    ++checked;
                }
    // Guards against the skips and filters emptying the sweep: more than 150 combinations must
    // reach checkRecord.
    EXPECT_GT(checked, 150);
}

TEST(RankCheck, RefusesRecordsTheClientCannotProduce)
{
    using Edit = std::function<void(rank::RankRecord &)>;
    // Makes an Edit that overwrites one QString field through a pointer to member, so each case
    // names the field and its bad value on one line.
    const auto set = [](QString rank::RankRecord::*field, const char *value) -> Edit {
        return [=](rank::RankRecord &r) { r.*field = QString::fromUtf8(value); };
    };
    // 10-minute test, time up: 300 right, 20 wrong, speed 32, score 30, 94%.
    const struct {
        const char *what;
        Edit edit;
        // Defaults match the base record described above; cases that only change counts or times
        // pass an edit that does nothing.
        int right = 300, wrong = 20, elapsed = 600, extra = 0;
    } cases[] = {
        {"valid as sent", [](rank::RankRecord &) {}},
        {"field 1 not 1", set(&rank::RankRecord::kind, "2")},
        {"field 3 not X", set(&rank::RankRecord::mark, "x")},
        {"a spare field filled", [](rank::RankRecord &r) { r.spare[2] = QStringLiteral("1"); }},
        {"empty name", set(&rank::RankRecord::userName, " ")},
        {"control character", set(&rank::RankRecord::computerName, "PC\t1")},
        {"end time not a time", set(&rank::RankRecord::endTime, "yesterday")},
        {"right not a number", set(&rank::RankRecord::rightCount, "3OO")},
        {"negative wrong", set(&rank::RankRecord::wrongCount, "-20")},
        {"accuracy without %", set(&rank::RankRecord::accuracy, "94")},
        {"accuracy one off", set(&rank::RankRecord::accuracy, "95%")},
        {"speed one off", set(&rank::RankRecord::speed, "33")},
        {"score a tenth off", set(&rank::RankRecord::score, "30.1")},
        {"score with two decimals", set(&rank::RankRecord::score, "30.00")},
        {"more time than the limit", set(&rank::RankRecord::elapsed, "10分01秒")},
        {"sixty seconds", set(&rank::RankRecord::elapsed, "9分60秒")},
        {"no time at all", set(&rank::RankRecord::elapsed, "0分00秒")},
        {"five Delete presses", set(&rank::RankRecord::deleteCount, "5")},
        {"below 50 %", [](rank::RankRecord &) {}, 40, 60},
        {"faster than any typist", [](rank::RankRecord &) {}, 450, 0, 60},
        {"characters after a time-out", [](rank::RankRecord &) {}, 300, 20, 600, 1},
        {"too many characters after the last tick", [](rank::RankRecord &) {}, 300, 20, 300, 11},
        {"more typed than the article holds", [](rank::RankRecord &) {}, 1100, 20, 590},
        {"nothing typed", [](rank::RankRecord &) {}, 0, 0},
    };
    const websvc::Article a = article(10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rank::RankRecord r = clientRecord(QStringLiteral("张三"), QStringLiteral("a1"), 10, c.elapsed,
                                          c.right, c.wrong, c.extra);
        c.edit(r);
        const websvc::CheckOutcome o = websvc::checkRecord(r, &a, 1000);
        // Only the case whose text is exactly "valid as sent" may be accepted; renaming it would
        // make every case expect refusal.
        EXPECT_EQ(bool(o.result), std::string(c.what) == "valid as sent") << o.refusal.toStdString();
        // A refusal text must accompany every rejection and must be empty on acceptance.
        EXPECT_EQ(o.refusal.isEmpty(), bool(o.result));
    }
    const rank::RankRecord r = clientRecord(QStringLiteral("张三"), QStringLiteral("zz"), 10, 600, 300, 20);
    // With no article and no length given, the record stands for an article missing from the
    // catalogue.
    EXPECT_FALSE(websvc::checkRecord(r, nullptr, std::nullopt).result) << "unknown article";
}

} // namespace
