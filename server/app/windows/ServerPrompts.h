#pragma once
// Everything the server's windows ask of the desktop: message boxes,
// questions and file dialogs. The windows talk only to this interface, so
// tests answer in place of the operator.

#include <QString>

class QWidget;

class ServerPrompts
{
  public:
    enum class Icon { Information, Question, Warning, Error };
    enum class Answer { Yes, No, Cancel };

    virtual ~ServerPrompts() = default;

    virtual void message(QWidget *parent, Icon icon, const QString &title, const QString &text) = 0;
    // Yes/No question; Escape or closing the box counts as No.
    virtual bool askYesNo(QWidget *parent, Icon icon, const QString &title, const QString &text) = 0;
    virtual Answer askYesNoCancel(QWidget *parent, Icon icon, const QString &title, const QString &text) = 0;

    // Filters as Qt writes them ("文本文件(*.txt);;所有文件(*.*)"). An empty
    // result means the operator cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filters) = 0;
    // start: a folder or a file name to offer.
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &start,
                                 const QString &filters) = 0;
};

// The real desktop: QMessageBox and QFileDialog.
class DesktopPrompts : public ServerPrompts
{
  public:
    void message(QWidget *parent, Icon icon, const QString &title, const QString &text) override;
    bool askYesNo(QWidget *parent, Icon icon, const QString &title, const QString &text) override;
    Answer askYesNoCancel(QWidget *parent, Icon icon, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filters) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &start,
                         const QString &filters) override;
};
