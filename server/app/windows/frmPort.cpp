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
    : QDialog(parent), txtPort(new QLineEdit(this)), cmdOK(new QPushButton(QStringLiteral("确定"), this)),
      m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmPort"));
    txtPort->setObjectName(QStringLiteral("txtPort"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    setWindowTitle(QStringLiteral("端口号"));
    setModal(true);

    // Digits only; no length limit, so a sixth digit meets the range message
    // instead of vanishing unnoticed.
    txtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtPort));
    txtPort->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 10);
    cmdOK->setDefault(true);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("端口号："), this);
    label->setBuddy(txtPort);
    row->addWidget(label);
    row->addWidget(txtPort, 1);
    row->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmPort::confirm);
}

void frmPort::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    txtPort->setText(portrules::readStored());
    txtPort->selectAll();
    txtPort->setFocus();
}

void frmPort::confirm()
{
    const QString text = txtPort->text();
    if (!portrules::dialogAccepts(text)) {
        m_prompts->message(desktop::Icon::Warning, frmServer::appTitle(), rangeText());
        txtPort->selectAll();
        txtPort->setFocus();
        return;
    }
    portrules::writeStored(text);
    emit portStored(portrules::dialogPort(text));
    m_prompts->message(desktop::Icon::Information, frmServer::appTitle(), doneText());
    accept();
}
