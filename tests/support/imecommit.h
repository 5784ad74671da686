#pragma once
// Chinese reaches a box as an input method's commit string: QTest's key
// clicks cannot type it.

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

inline void commit(QWidget *box, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}
