#pragma once
// The paper dialog: paper text, time limit and the seven restriction boxes.
// Kept alive between openings, so a box whose stored word is empty shows
// what it showed last time.

#include "server/core/paperconfig.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace desktop
{
class Prompts;
}

class frmPaper : public QDialog
{
    Q_OBJECT
  public:
    frmPaper(PaperConfig *paper, desktop::Prompts *prompts, QWidget *parent = nullptr);

    QPlainTextEdit *const txtPaper;
    QLabel *const lblSum;
    QPushButton *const cmdBrowse;
    QLineEdit *const txtTime;
    QCheckBox *const chkLock;
    QCheckBox *const chkSel;
    QCheckBox *const chkPause;
    QCheckBox *const chkFileStart;
    QCheckBox *const chkBackSpace;
    QCheckBox *const chkCheckCode;
    QCheckBox *const chkMulti;
    QPushButton *const cmdOK;
    QPushButton *const cmdCancel;

    QCheckBox *box(PaperConfig::Flag f) const { return m_boxes[size_t(f)]; }
    // What the boxes hold now.
    PaperConfig::DialogState state() const;

    static QString readErrorText(const QString &path, const QString &description);

  signals:
    // Confirmed: the text for the server's status panel 2.
    void confirmed(const QString &panel2);

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void browse();
    void confirm();
    void updateSum();

    PaperConfig *m_paper;
    desktop::Prompts *m_prompts;
    std::array<QCheckBox *, PaperConfig::FlagCount> m_boxes;
};
