/*
 * Implements DesktopPrompts with QMessageBox and QFileDialog. The three box methods share run,
 * which fixes line ends, picks the icon and the button that Escape presses, and returns the button
 * pressed; each caller turns that into its own answer. The file dialogs return a path, or an empty
 * string on cancel, and saveFileName builds its own dialog so the default ending follows the
 * filter the user picks.
 */
#include "server/app/windows/ServerPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace
{

QMessageBox::Icon boxIcon(ServerPrompts::Icon icon)
{
    switch (icon) {
    case ServerPrompts::Icon::Information:
        return QMessageBox::Information;
    case ServerPrompts::Icon::Question:
        return QMessageBox::Question;
    case ServerPrompts::Icon::Warning:
        return QMessageBox::Warning;
    case ServerPrompts::Icon::Error:
        return QMessageBox::Critical;
    }
    // Reached only for a value outside the four enumerators, which shows a box without an icon.
    return QMessageBox::NoIcon;
}

int run(QWidget *parent, ServerPrompts::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape)
{
    // Texts come with CR LF line ends; a lone CR would show as a box glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(boxIcon(icon), title, shown, buttons, parent);
    // Escape and the title bar's close button press this button, so askYesNo gets No and
    // askYesNoCancel gets Cancel when the box is dismissed.
    box.setEscapeButton(escape);
    return box.exec();
}

// The suffix a save filter stands for: "Excel分隔值文件(*.csv)" -> "csv".
QString filterSuffix(const QString &filter)
{
    // The pattern wants letters or digits right before the closing parenthesis: "文本文件(*.txt)"
    // gives "txt", while "所有文件(*.*)" has none and gives an empty suffix, so no ending is added for
    // it.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)\\)"));
    const auto m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

void DesktopPrompts::message(QWidget *parent, Icon icon, const QString &title, const QString &text)
{
    run(parent, icon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool DesktopPrompts::askYesNo(QWidget *parent, Icon icon, const QString &title, const QString &text)
{
    return run(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

ServerPrompts::Answer DesktopPrompts::askYesNoCancel(QWidget *parent, Icon icon, const QString &title,
                                                     const QString &text)
{
    switch (run(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel, and any other result the box could return, ends here.
    default:
        return Answer::Cancel;
    }
}

QString DesktopPrompts::openFileName(QWidget *parent, const QString &title, const QString &folder,
                                     const QString &filters)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filters);
}

QString DesktopPrompts::saveFileName(QWidget *parent, const QString &title, const QString &start,
                                     const QString &filters)
{
    QFileDialog dialog(parent, title, start, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The ending chooses the writer: a name typed without one takes the
    // ending of the chosen filter instead of silently exporting nothing.
    dialog.setDefaultSuffix(filterSuffix(filters.split(QStringLiteral(";;")).value(0)));
    // Each filter the user picks later replaces the default ending; the connection's context is
    // the dialog itself, so it is gone before the captured reference to the local dialog could
    // outlive it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &f) { dialog.setDefaultSuffix(filterSuffix(f)); });
    // An empty string is the cancel answer the interface promises; a rejected dialog and an empty
    // selection both give it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
