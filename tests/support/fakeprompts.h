#pragma once
// The client's message boxes answered by a test: every box is recorded, and
// questions take their answers from a list (an unexpected one fails the test).

#include "client/shell/windows/ClientPrompts.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

struct FakePrompts : ClientPrompts {
    struct Shown {
        Icon icon;
        QString title, text;
    };
    QList<Shown> shown;
    QList<bool> answers;

    void message(QWidget *, Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text});
    }
    bool askYesNo(QWidget *, Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text});
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        return answers.takeFirst();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Shown &s : shown)
            t.append(s.text);
        return t;
    }
};
