/*
 * Shows the ClientPrompts boxes as modal QMessageBoxes, mapping the interface's icons to Qt's and
 * giving the buttons Chinese labels with keyboard accelerators.
 */
#include "client/shell/windows/ClientPrompts.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace
{

QMessageBox::Icon boxIcon(ClientPrompts::Icon icon)
{
    switch (icon) {
    case ClientPrompts::Icon::Information:
        return QMessageBox::Information;
    case ClientPrompts::Icon::Warning:
        return QMessageBox::Warning;
    case ClientPrompts::Icon::Error:
        return QMessageBox::Critical;
    case ClientPrompts::Icon::Question:
        return QMessageBox::Question;
    case ClientPrompts::Icon::None:
        // None falls through to NoIcon, the same result as any value not listed.
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void DesktopClientPrompts::message(QWidget *parent, Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool DesktopClientPrompts::askYesNo(QWidget *parent, Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Esc, or closing the box, picks No, so the result is true only when Yes is clicked.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
