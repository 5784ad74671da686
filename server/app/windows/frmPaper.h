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

    // Object names as in the first version of this dialog (txtPaper,
    // txtTime, chkLock, ...), for tests and screenshots.
    QPlainTextEdit *const m_paperEdit;
    QLabel *const m_countLabel;
    QPushButton *const m_browseButton;
    QLineEdit *const m_minutesEdit;
    QLineEdit *const m_pinEdit; // txtPin: the exam PIN, empty for none
    // The seven restriction boxes in PaperConfig::Flag order.
    const std::array<QCheckBox *, PaperConfig::FlagCount> m_boxes;
    QCheckBox *const m_wholeTimeBox;
    QPushButton *const m_okButton;
    QPushButton *const m_cancelButton;
    PaperConfig *m_paper;
    desktop::Prompts *m_prompts;
};
