/*
 * Real clock: the local current time, and doubles from Qt's global generator.
 */
#include "common/clock.h"

#include <QRandomGenerator>

namespace desktop
{

QDateTime SystemClock::now()
{
    return QDateTime::currentDateTime();
}

double SystemClock::random()
{
    return QRandomGenerator::global()->generateDouble();
}

} // namespace desktop
