#pragma once
// A clock that stands still where the test puts it and draws the random
// numbers the test queues (0 once the queue is empty).

#include "common/clock.h"

#include <deque>

struct FakeClock : desktop::Clock {
    QDateTime at = QDateTime(QDate(2026, 12, 12), QTime(9, 5, 3));
    std::deque<double> randoms;

    QDateTime now() override { return at; }
    double random() override
    {
        if (randoms.empty())
            return 0.0;
        const double r = randoms.front();
        randoms.pop_front();
        return r;
    }
};
