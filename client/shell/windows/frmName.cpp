/*
 * Builds the dialog that asks for a real name: a note, a name box and an OK button, with every
 * naming rule left to shell::NameForm. Each edit of the box is passed through withoutRefusedName.
 * The OK click hands the box text to the form's confirm, puts back whatever text confirm returns,
 * and accepts the dialog only when confirm reports success.
 */
#include "client/shell/windows/frmName.h"

#include "client/shell/windows/BoxFilter.h"
#include "client/shell/windows/ControlNames.h"
#include "common/ui/screencentre.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmName::frmName(shell::Session &session, shell::UserStore &store, desktop::Prompts &prompts, QWidget *parent)
    : QDialog(parent), noteLabel(new QLabel(shell::NameForm::label(), this)), nameBox(new QLineEdit(this)),
      okButton(new QPushButton(QStringLiteral("确定"), this)), m_form(session, store, prompts)
{
    setWindowTitle(shell::NameForm::caption());
    controlnames::name({{noteLabel, "lblNote"}, {nameBox, "txtName"}, {okButton, "cmdOK"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto *row = new QHBoxLayout;
    row->addWidget(nameBox, 1);
    row->addWidget(okButton);
    okButton->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(noteLabel);
    layout->addLayout(row);
    // The width is at least 300 pixels and the height is whatever the layout asks; both are then
    // fixed, so the dialog cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    screencentre::centre(this, parent);

    // The same characters as the login's name box are refused, whether
    // typed, pasted or committed by an input method.
    connect(nameBox, &QLineEdit::textEdited, this, [this] { filterBox(nameBox, withoutRefusedName); });
    connect(okButton, &QPushButton::clicked, this, &frmName::okClicked);
}

frmName::~frmName() = default;

// cmdOK's click
void frmName::okClicked()
{
    QString boxText;
    const bool done = m_form.confirm(nameBox->text(), &boxText);
    // The box is rewritten even when confirm fails, so the text confirm hands back replaces what
    // was typed.
    nameBox->setText(boxText);
    if (done)
        accept();
}
