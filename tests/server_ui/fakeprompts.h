/*
 * Replaces the operator behind ServerPrompts in tests. message and both question calls append to
 * shown, and each question pops its answer from the front of yesNo or yesNoCancel, so answers must
 * be queued in the order the code asks. An empty queue records a gtest failure and answers No or
 * Cancel. The file-name calls count themselves, keep the folder or start path and filters passed,
 * and return the preset answer, where an empty answer stands for a cancelled dialog.
 */
#pragma once
// Stands in for the operator: records every box the windows show and answers
// questions from queues. A question nobody expected fails the test.

#include "server/app/windows/ServerPrompts.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

struct FakePrompts : ServerPrompts {
    struct Shown {
        Icon icon;
        QString title, text;
        bool question;
    };
    // Every box in the order it was shown; question marks entries from askYesNo or askYesNoCancel.
    QList<Shown> shown;
    QList<bool> yesNo;
    QList<Answer> yesNoCancel;

    QString openAnswer, saveAnswer;
    QString openFolder, openFilters, saveStart, saveFilters;
    int opens = 0, saves = 0;

    void message(QWidget *, Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text, false});
    }
    bool askYesNo(QWidget *, Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text, true});
        if (yesNo.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        return yesNo.takeFirst();
    }
    Answer askYesNoCancel(QWidget *, Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text, true});
        if (yesNoCancel.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Answer::Cancel;
        }
        return yesNoCancel.takeFirst();
    }
    QString openFileName(QWidget *, const QString &, const QString &folder, const QString &filters) override
    {
        ++opens;
        openFolder = folder;
        openFilters = filters;
        return openAnswer;
    }
    QString saveFileName(QWidget *, const QString &, const QString &start, const QString &filters) override
    {
        ++saves;
        saveStart = start;
        saveFilters = filters;
        return saveAnswer;
    }

    // Empty when nothing was shown, so a check against it fails instead of reading past an empty
    // list.
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
};
