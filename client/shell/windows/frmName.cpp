#include "client/shell/windows/frmName.h"

#include "client/shell/windows/BoxFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmName::frmName(shell::Session &session, shell::UserStore &store, desktop::Prompts &prompts, QWidget *parent)
    : QDialog(parent), lblNote(new QLabel(shell::NameDialog::label(), this)), txtName(new QLineEdit(this)),
      cmdOK(new QPushButton(QStringLiteral("确定"), this)),
      m_dialog(session, store, prompts)
{
    setWindowTitle(shell::NameDialog::caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto *row = new QHBoxLayout;
    row->addWidget(txtName, 1);
    row->addWidget(cmdOK);
    cmdOK->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(lblNote);
    layout->addLayout(row);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    // The same characters as the login's name box are refused, whether
    // typed, pasted or committed by an input method.
    connect(txtName, &QLineEdit::textEdited, this, [this] { filterBox(txtName, withoutRefusedName); });
    connect(cmdOK, &QPushButton::clicked, this, &frmName::cmdOKClick);
}

frmName::~frmName() = default;

void frmName::cmdOKClick()
{
    QString boxText;
    const bool done = m_dialog.confirm(txtName->text(), &boxText);
    txtName->setText(boxText);
    if (done)
        accept();
}
