/*
 * Adapts the shell core's message calls to ClientPrompts, translating the icon and adding the
 * parent window stored at construction.
 */
#include "client/shell/windows/ShellPorts.h"

ClientPrompts::Icon PromptsMessagePort::icon(shell::MsgIcon icon)
{
    switch (icon) {
    case shell::MsgIcon::Information:
        return ClientPrompts::Icon::Information;
    case shell::MsgIcon::Warning:
        return ClientPrompts::Icon::Warning;
    case shell::MsgIcon::Error:
        return ClientPrompts::Icon::Error;
    case shell::MsgIcon::Question:
        return ClientPrompts::Icon::Question;
    // None, and any value the switch does not list, falls through to no icon.
    case shell::MsgIcon::None:
        break;
    }
    return ClientPrompts::Icon::None;
}

// The port takes the text before the title; ClientPrompts takes the title before the text, so the
// two are swapped here.
void PromptsMessagePort::showMessage(const QString &text, shell::MsgIcon i, const QString &title)
{
    m_prompts.message(m_parent, icon(i), title, text);
}

bool PromptsMessagePort::askYesNo(const QString &text, shell::MsgIcon i, const QString &title)
{
    return m_prompts.askYesNo(m_parent, icon(i), title, text);
}
