#pragma once
// What one test taught about the pupil's characters: for every character of
// the text, how often it was typed and how often wrongly, and what was typed
// in its place. Each typed character is one attempt; a deletion takes none
// back, so a mistake the pupil corrected still shows where they stumble.
//
// One hash step per key, whatever the position in the text.

#include <QChar>
#include <QHash>

namespace engine
{

class CharTally
{
  public:
    struct Count {
        quint32 typed = 0;
        quint32 wrong = 0;
    };

    void add(QChar expected, QChar typed);
    void clear();
    bool isEmpty() const { return m_counts.isEmpty(); }

    const QHash<char16_t, Count> &counts() const { return m_counts; }
    Count count(QChar expected) const { return m_counts.value(expected.unicode()); }
    // Keys are pairKey(expected, typed); values how often.
    const QHash<quint32, quint32> &confusions() const { return m_confusions; }
    quint32 confusion(QChar expected, QChar typed) const
    {
        return m_confusions.value(pairKey(expected, typed));
    }

    static quint32 pairKey(QChar expected, QChar typed)
    {
        return quint32(expected.unicode()) << 16 | typed.unicode();
    }
    static QChar expectedOf(quint32 key) { return QChar(char16_t(key >> 16)); }
    static QChar typedOf(quint32 key) { return QChar(char16_t(key & 0xFFFF)); }

  private:
    QHash<char16_t, Count> m_counts;
    QHash<quint32, quint32> m_confusions;
};

} // namespace engine
