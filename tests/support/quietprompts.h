#pragma once
// Prompts that show nothing and say yes: for the screenshot programs, which
// must run through every window without anyone at the desktop.

#include "common/prompts.h"

struct QuietPrompts : desktop::Prompts {
    void message(desktop::Icon, const QString &, const QString &) override {}
    bool askYesNo(desktop::Icon, const QString &, const QString &) override { return true; }
    desktop::Answer askYesNoCancel(desktop::Icon, const QString &, const QString &) override
    {
        return desktop::Answer::Yes;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
};
