/*
 * Declares the message port that forwards each shell message or yes/no question to a ClientPrompts
 * it holds by reference, shown over a parent window it keeps as a plain pointer.
 */
#pragma once
// The shell core's message port over the windows' message boxes.

#include "client/shell/core/ports.h"
#include "client/shell/windows/ClientPrompts.h"

class QWidget;

class PromptsMessagePort : public shell::MessagePort
{
  public:
    PromptsMessagePort(ClientPrompts &prompts, QWidget *parent) : m_prompts(prompts), m_parent(parent) {}
    void showMessage(const QString &text, shell::MsgIcon icon, const QString &title) override;
    bool askYesNo(const QString &text, shell::MsgIcon icon, const QString &title) override;

    static ClientPrompts::Icon icon(shell::MsgIcon icon);

  private:
    // Held by reference, so the prompts object must outlive the port.
    ClientPrompts &m_prompts;
    QWidget *m_parent;
};
