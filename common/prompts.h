#pragma once
// What logic asks of the person at the desktop: message boxes, questions and
// file dialogs. Logic of every program talks only to this interface; the
// widget implementation shows real boxes and tests answer in place of the user.

#include <QString>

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

} // namespace desktop
