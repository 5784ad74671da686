#include "common/ui/widgetprompts.h"

#include "common/ui/screencentre.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace desktop
{
namespace
{

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int run(QWidget *parent, Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape)
{
    // Texts come with CR LF line ends; a lone CR would show as a box glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(boxIcon(icon), title, shown, buttons, parent);
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {{QMessageBox::Ok, "确定"},
                                                                             {QMessageBox::Yes, "是(&Y)"},
                                                                             {QMessageBox::No, "否(&N)"},
                                                                             {QMessageBox::Cancel, "取消"}};
    for (const auto &[button, caption] : captions)
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf8(caption));
    box.setEscapeButton(escape);
    screencentre::centre(&box, parent);
    return box.exec();
}

// The suffix a save filter stands for: "Excel分隔值文件(*.csv)" -> "csv".
QString filterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)\\)"));
    const auto m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QWidget *WidgetPrompts::parent() const
{
    // A window that has just closed can still count as the active one.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return m_fallbackParent;
}

void WidgetPrompts::message(Icon icon, const QString &title, const QString &text)
{
    run(parent(), icon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetPrompts::askYesNo(Icon icon, const QString &title, const QString &text)
{
    return run(parent(), icon, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

Answer WidgetPrompts::askYesNoCancel(Icon icon, const QString &title, const QString &text)
{
    switch (run(parent(), icon, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString WidgetPrompts::openFileName(const QString &title, const QString &folder, const QString &filters)
{
    return QFileDialog::getOpenFileName(parent(), title, folder, filters);
}

QString WidgetPrompts::saveFileName(const QString &title, const QString &start, const QString &filters)
{
    QFileDialog dialog(parent(), title, start, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The ending chooses the writer: a name typed without one takes the
    // ending of the chosen filter instead of silently exporting nothing.
    dialog.setDefaultSuffix(filterSuffix(filters.split(QStringLiteral(";;")).value(0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &f) { dialog.setDefaultSuffix(filterSuffix(f)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace desktop
