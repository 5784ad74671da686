/*
 * Shows one user's test records in a read-only, single-row-selection grid backed by
 * shell::RecordViewer's model, with a delete button and an OK button. The constructor opens the
 * viewer, reports a failure, attaches the model when there is one, sizes the columns and makes the
 * window wide enough to show them all. A delete goes through the viewer, which re-reads the table,
 * so the columns are sized again afterward. The destructor detaches the model before the viewer
 * goes.
 */
#include "client/shell/windows/frmRecord.h"

#include "client/shell/core/ports.h"
#include "client/shell/windows/ControlNames.h"
#include "client/shell/windows/Twips.h"
#include "common/ui/screencentre.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using twips::px;

frmRecord::frmRecord(const QString &user, desktop::Prompts &prompts, QWidget *parent)
    : QDialog(parent), recordGrid(new QTableView(this)),
      deleteButton(new QPushButton(QStringLiteral("删除"), this)),
      okButton(new QPushButton(QStringLiteral("确定"), this)), m_prompts(prompts), m_viewer(user)
{
    setWindowTitle(m_viewer.caption());
    controlnames::name({{recordGrid, "Db"}, {deleteButton, "cmdDelete"}, {okButton, "cmdOK"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    recordGrid->verticalHeader()->hide();
    recordGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    recordGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    recordGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordGrid->setWordWrap(false);
    recordGrid->horizontalHeader()->setHighlightSections(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(deleteButton);
    buttons->addWidget(okButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(recordGrid, 1);
    layout->addLayout(buttons);

    // A failed open is reported but the dialog still opens; the model is attached only if the
    // viewer has one, so the grid may stay empty.
    if (!m_viewer.open())
        m_prompts.message(desktop::Icon::Error, shell::appTitle(), m_viewer.lastError());
    if (m_viewer.model())
        recordGrid->setModel(m_viewer.model());
    sizeColumns();

    // The window width is the sum of every column, both frame edges and a vertical scrollbar, plus
    // 20 for the layout's 10-pixel margin on each side. It is then capped to the screen's free
    // area less 40×80.
    int columns = 0;
    for (int i = 0; i < int(shell::RecordViewer::kColumnTwips.size()); ++i)
        columns += recordGrid->columnWidth(i);
    const int gridWidth =
        columns + 2 * recordGrid->frameWidth() + recordGrid->verticalScrollBar()->sizeHint().width();
    QSize size(gridWidth + 20, 360);
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(40, 80));
    resize(size);
    screencentre::centre(this, parent);

    // 删除 asks nothing: Enter, the usual way out, must not land on it.
    okButton->setDefault(true);
    deleteButton->setAutoDefault(false);
    connect(deleteButton, &QPushButton::clicked, this, &frmRecord::deleteClicked);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

frmRecord::~frmRecord()
{
    // The grid lets go of the model before the viewer closes the database.
    recordGrid->setModel(nullptr);
}

void frmRecord::sizeColumns()
{
    // The widths were made for a narrower Latin font: a column is widened
    // where its heading or a value would otherwise be cut.
    const auto &widths = shell::RecordViewer::kColumnTwips;
    for (int i = 0; i < int(widths.size()); ++i) {
        recordGrid->resizeColumnToContents(i); // heading and values
        // Each column takes the larger of its fixed twips width in pixels and its content width,
        // so a column can grow but never shrinks below the fixed width.
        recordGrid->setColumnWidth(i, std::max(px(widths[size_t(i)]), recordGrid->columnWidth(i)));
    }
}

// cmdDelete's click
void frmRecord::deleteClicked()
{
    const int row = recordGrid->currentIndex().row();
    // With nothing selected the row is -1, and the click does nothing.
    if (row < 0)
        return;
    if (!m_viewer.deleteRow(row)) {
        m_prompts.message(desktop::Icon::Error, shell::appTitle(), m_viewer.lastError());
        return;
    }
    // The delete re-reads the table, which resets the grid's columns.
    sizeColumns();
    // The selection stays at the same position, or moves to the new last row when the last row was
    // deleted.
    recordGrid->selectRow(std::min(row, m_viewer.model()->rowCount() - 1));
}
