#pragma once
// Stands in for the person at the desktop: records every box shown and
// answers questions and file dialogs from queues. A question nobody expected
// fails the test, unless a standing answer is set.

#include "common/prompts.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

struct FakePrompts : desktop::Prompts {
    using Icon = desktop::Icon;
    using Answer = desktop::Answer;

    struct Shown {
        Icon icon;
        QString title, text;
        bool question;
    };
    QList<Shown> shown;
    QList<bool> yesNo;
    QList<Answer> yesNoCancel;
    std::optional<bool> standingYesNo; // every Yes/No question when the queue is empty
    QStringList *log = nullptr;        // "message <text>" appended in order, when set

    QString openAnswer, saveAnswer;
    QString openFolder, openFilters, saveStart, saveFilters;
    int opens = 0, saves = 0;

    void message(Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text, false});
        if (log)
            log->append(QStringLiteral("message ") + text);
    }
    bool askYesNo(Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text, true});
        if (!yesNo.isEmpty())
            return yesNo.takeFirst();
        if (standingYesNo)
            return *standingYesNo;
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    Answer askYesNoCancel(Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text, true});
        if (yesNoCancel.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Answer::Cancel;
        }
        return yesNoCancel.takeFirst();
    }
    QString openFileName(const QString &, const QString &folder, const QString &filters) override
    {
        ++opens;
        openFolder = folder;
        openFilters = filters;
        return openAnswer;
    }
    QString saveFileName(const QString &, const QString &start, const QString &filters) override
    {
        ++saves;
        saveStart = start;
        saveFilters = filters;
        return saveAnswer;
    }

    // Texts of every box, and of the questions alone.
    QStringList texts() const
    {
        QStringList t;
        for (const Shown &s : shown)
            t.append(s.text);
        return t;
    }
    QStringList asked() const
    {
        QStringList t;
        for (const Shown &s : shown)
            if (s.question)
                t.append(s.text);
        return t;
    }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
};
