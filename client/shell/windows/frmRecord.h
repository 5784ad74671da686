#pragma once
// frmRecord: the current user's test records in a grid, with "删除" and
// "确定". The table, its caption and the delete rule are shell::RecordViewer's.

#include "client/shell/core/userstore.h"

#include <QDialog>

class QPushButton;
class QTableView;

class frmRecord : public QDialog
{
    Q_OBJECT
  public:
    // Opens the user's table; a table that cannot be read is reported and
    // the grid stays empty.
    frmRecord(const QString &user, desktop::Prompts &prompts, QWidget *parent = nullptr);
    ~frmRecord() override;

    QTableView *const recordGrid;
    QPushButton *const deleteButton;
    QPushButton *const okButton;

    void deleteClicked(); // cmdDelete's click

  private:
    void sizeColumns();

    desktop::Prompts &m_prompts;
    shell::RecordViewer m_viewer;
};
