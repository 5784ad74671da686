#pragma once
// What logic asks of the person at the desktop: message boxes, questions and
// file dialogs. Logic of every program talks only to this interface; the
// widget implementation shows real boxes and tests answer in place of the user.

#include <QString>

#include <functional>

namespace desktop
{

enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Yes, No, Cancel };

class Prompts
{
  public:
    virtual ~Prompts() = default;

    virtual void message(Icon icon, const QString &title, const QString &text) = 0;
    // Yes/No question; Escape or closing the box counts as No.
    virtual bool askYesNo(Icon icon, const QString &title, const QString &text) = 0;
    // Escape or closing the box counts as Cancel.
    virtual Answer askYesNoCancel(Icon icon, const QString &title, const QString &text) = 0;

    // Filters as Qt writes them ("文本文件(*.txt);;所有文件(*.*)"). An empty
    // result means the user cancelled.
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filters) = 0;
    // start: a folder or a file name to offer.
    virtual QString saveFileName(const QString &title, const QString &start, const QString &filters) = 0;
};

// Forwards to other prompts after a step of its own: a window refreshes its
// controls, so the box shows over the state that led to it.
class PreludePrompts : public Prompts
{
  public:
    PreludePrompts(Prompts &inner, std::function<void()> prelude)
        : m_inner(inner), m_prelude(std::move(prelude))
    {
    }

    void message(Icon icon, const QString &title, const QString &text) override
    {
        m_prelude();
        m_inner.message(icon, title, text);
    }
    bool askYesNo(Icon icon, const QString &title, const QString &text) override
    {
        m_prelude();
        return m_inner.askYesNo(icon, title, text);
    }
    Answer askYesNoCancel(Icon icon, const QString &title, const QString &text) override
    {
        m_prelude();
        return m_inner.askYesNoCancel(icon, title, text);
    }
    QString openFileName(const QString &title, const QString &folder, const QString &filters) override
    {
        m_prelude();
        return m_inner.openFileName(title, folder, filters);
    }
    QString saveFileName(const QString &title, const QString &start, const QString &filters) override
    {
        m_prelude();
        return m_inner.saveFileName(title, start, filters);
    }

  private:
    Prompts &m_inner;
    std::function<void()> m_prelude;
};

} // namespace desktop
