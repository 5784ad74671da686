#pragma once
// The one clock of the programs: the time of day and the random numbers that
// are seeded from it. Tests set both.

#include <QDateTime>

namespace desktop
{

class Clock
{
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
    // Uniform in [0, 1).
    virtual double random() = 0;
};

class SystemClock : public Clock
{
  public:
    QDateTime now() override;
    double random() override;
};

} // namespace desktop
