/*
 * Keeps two hash tables: attempts and wrong keys per expected character, and a count for each
 * wrong (expected, typed) pair.
 */
#include "client/engine/chartally.h"

namespace engine
{

void CharTally::add(QChar expected, QChar typed)
{
    Count &c = m_counts[expected.unicode()];
    ++c.typed;
    if (typed != expected) {
        ++c.wrong;
        ++m_confusions[pairKey(expected, typed)];
    }
}

void CharTally::clear()
{
    m_counts.clear();
    m_confusions.clear();
}

} // namespace engine
