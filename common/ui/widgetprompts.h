#pragma once
// The desktop's prompts: QMessageBox and QFileDialog with Chinese buttons.
// A box is modal over the window the user is working in.

#include "common/prompts.h"

class QWidget;

namespace desktop
{

class WidgetPrompts : public Prompts
{
  public:
    // fallbackParent: the owner of a box shown while no window is active.
    explicit WidgetPrompts(QWidget *fallbackParent = nullptr) : m_fallbackParent(fallbackParent) {}

    void message(Icon icon, const QString &title, const QString &text) override;
    bool askYesNo(Icon icon, const QString &title, const QString &text) override;
    Answer askYesNoCancel(Icon icon, const QString &title, const QString &text) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filters) override;
    QString saveFileName(const QString &title, const QString &start, const QString &filters) override;

  private:
    QWidget *parent() const;

    QWidget *m_fallbackParent;
};

} // namespace desktop
