#pragma once
// Character filters of the name and number boxes. They act on whatever
// reached the box (a key, a paste, an input method's commit), which for a
// key is the same as discarding that key.

#include "client/shell/core/login.h"

#include <QLineEdit>

#include <algorithm>
#include <functional>

// Applies filter to the box's text, keeping the caret where the user left it.
inline void filterBox(QLineEdit *box, const std::function<QString(const QString &)> &filter)
{
    const QString text = box->text();
    const QString kept = filter(text);
    if (kept == text)
        return;
    const int caret = int(filter(text.left(box->cursorPosition())).size());
    box->setText(kept);
    box->setCursorPosition(std::min(caret, int(kept.size())));
}

// The text without the characters a local user name refuses.
inline QString withoutRefusedName(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (!shell::isRefusedNameKey(c))
            out += c;
    }
    return out;
}
