#pragma once
// The exit-time update offer: upgrade now, or later, with the 7-day quiet box.

#include "client/web/core/updatecheck.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmUpdate : public QDialog
{
    Q_OBJECT
  public:
    explicit frmUpdate(QWidget *parent = nullptr);

    QLabel *const questionLabel;
    QCheckBox *const remindBox;      // chkRemind
    QPushButton *const updateButton; // cmdUpdate
    QPushButton *const laterButton;  // cmdLater

    // Closed any other way than by its buttons: no.
    web::UpdateDialogAnswer answer() const { return m_answer; }

  private:
    web::UpdateDialogAnswer m_answer;
};
