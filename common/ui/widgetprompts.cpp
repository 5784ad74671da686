#include "common/ui/widgetprompts.h"

#include "common/ui/screencentre.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>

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

// Window-manager icon and buttons beside a title, with some margin.
constexpr int kTitleFrameRoom = 160;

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
    // The frame shows the title beside its icon and buttons: a box with a
    // short text would cut it ("关于…ter").
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(box.fontMetrics().horizontalAdvance(title) + kTitleFrameRoom, 0),
                      grid->rowCount(), 0, 1, grid->columnCount());
    screencentre::centre(&box, parent);
    return box.exec();
}

// Qt's own file list writes sizes and dates in the system's locale and
// names a folder in a text its translation lacks: on a machine without a
// language setting they came out as "952 bytes", "13 Dec" and "Folder".
// This writes them as the program's own (Chinese) locale does.
class FileColumns : public QIdentityProxyModel
{
  public:
    enum Column { Name, Size, Kind, Modified };
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == Name)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case Size:
            return info.isDir() ? QString() : sizeText(info.size());
        case Kind:
            if (info.isDir())
                return QStringLiteral("文件夹");
            break;
        case Modified:
            return dateText(info.lastModified());
        }
        return QIdentityProxyModel::data(index, role);
    }

    static QString sizeText(qint64 bytes)
    {
        return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    }
    static QString dateText(const QDateTime &t) { return QLocale().toString(t, QLocale::ShortFormat); }
};

// The list's columns were sized for English texts; widen them for the
// longest Chinese ones and let the names take the rest of the line, in a
// dialog wide enough that they keep their room.
void setUpFileDialog(QFileDialog &dialog)
{
    dialog.setProxyModel(new FileColumns(&dialog));
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return; // the desktop's own dialog, in the desktop's language
    const QFontMetrics metrics = list->fontMetrics();
    const QString widest[] = {FileColumns::sizeText(1023 * 1024 + 1023), QStringLiteral("Excel 电子表格"),
                              FileColumns::dateText(QDateTime(QDate(2026, 12, 28), QTime(23, 59)))};
    QHeaderView *header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileColumns::Name, QHeaderView::Stretch);
    for (int c = FileColumns::Size; c <= FileColumns::Modified; ++c)
        header->resizeSection(c, metrics.horizontalAdvance(widest[c - FileColumns::Size]) + 24);
    dialog.resize(std::max(dialog.width(), 760), dialog.height());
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
    QFileDialog dialog(parent(), title, folder, filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    setUpFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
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
    setUpFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace desktop
