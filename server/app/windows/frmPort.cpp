/*
 * Builds the port dialog: a digit-only field that is filled from the stored port each time the
 * dialog is shown. confirm checks the text with portrules and, on a rejected value, warns and
 * selects the text again. Otherwise it stores the port, emits portStored and closes after a
 * confirmation message.
 */
#include "server/app/windows/frmPort.h"

#include "common/prompts.h"
#include "server/app/windows/frmServer.h"
#include "server/core/portrules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

frmPort::frmPort(desktop::Prompts *prompts, QWidget *parent)
    : QDialog(parent), m_portEdit(new QLineEdit(this)),
      m_okButton(new QPushButton(QStringLiteral("确定"), this)), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmPort"));
    m_portEdit->setObjectName(QStringLiteral("txtPort"));
    m_okButton->setObjectName(QStringLiteral("cmdOK"));
    setWindowTitle(QStringLiteral("端口号"));
    setModal(true);

    // Digits only; no length limit, so a sixth digit meets the range message
    // instead of vanishing unnoticed.
    m_portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_portEdit));
    // Ten digit widths, enough to show an over-long entry in full.
    m_portEdit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 10);
    m_okButton->setDefault(true);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("端口号："), this);
    label->setBuddy(m_portEdit);
    row->addWidget(label);
    row->addWidget(m_portEdit, 1);
    row->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_okButton, &QPushButton::clicked, this, &frmPort::confirm);
}

void frmPort::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reloaded on every showing, so text left from a cancelled edit does not carry over; it is
    // selected so typing replaces it.
    m_portEdit->setText(portrules::readStored());
    m_portEdit->selectAll();
    m_portEdit->setFocus();
}

void frmPort::confirm()
{
    const QString text = m_portEdit->text();
    if (!portrules::dialogAccepts(text)) {
        m_prompts->message(desktop::Icon::Warning, frmServer::appTitle(), rangeText());
        m_portEdit->selectAll();
        m_portEdit->setFocus();
        return;
    }
    // Storing comes before the signal, so a listener acts on a port that is already written; the
    // number sent comes from dialogPort, not from the raw text.
    portrules::writeStored(text);
    emit portStored(portrules::dialogPort(text));
    m_prompts->message(desktop::Icon::Information, frmServer::appTitle(), doneText());
    accept();
}
