#include "client/shell/windows/frmRecord.h"

#include "client/shell/core/ports.h"
#include "client/shell/windows/Twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <numeric>

using twips::px;

frmRecord::frmRecord(const QString &user, desktop::Prompts &prompts, QWidget *parent)
    : QDialog(parent), Db(new QTableView(this)), cmdDelete(new QPushButton(QStringLiteral("删除"), this)),
      cmdOK(new QPushButton(QStringLiteral("确定"), this)), m_prompts(prompts), m_viewer(user)
{
    setWindowTitle(m_viewer.caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());

    Db->verticalHeader()->hide();
    Db->setSelectionBehavior(QAbstractItemView::SelectRows);
    Db->setSelectionMode(QAbstractItemView::SingleSelection);
    Db->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Db->setWordWrap(false);
    Db->horizontalHeader()->setHighlightSections(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(Db, 1);
    layout->addLayout(buttons);

    if (!m_viewer.open())
        m_prompts.message(desktop::Icon::Error, shell::appTitle(), m_viewer.lastError());
    if (m_viewer.model())
        Db->setModel(m_viewer.model());
    sizeColumns();

    const auto &widths = shell::RecordViewer::kColumnTwips;
    const int gridWidth = px(std::accumulate(widths.begin(), widths.end(), 0)) + 2 * Db->frameWidth() +
                          Db->verticalScrollBar()->sizeHint().width();
    resize(gridWidth + 20, 360);

    connect(cmdDelete, &QPushButton::clicked, this, &frmRecord::cmdDeleteClick);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmRecord::~frmRecord()
{
    // The grid lets go of the model before the viewer closes the database.
    Db->setModel(nullptr);
}

void frmRecord::sizeColumns()
{
    const auto &widths = shell::RecordViewer::kColumnTwips;
    for (int i = 0; i < int(widths.size()); ++i)
        Db->setColumnWidth(i, px(widths[size_t(i)]));
}

void frmRecord::cmdDeleteClick()
{
    const int row = Db->currentIndex().row();
    if (row < 0)
        return;
    if (!m_viewer.deleteRow(row)) {
        m_prompts.message(desktop::Icon::Error, shell::appTitle(), m_viewer.lastError());
        return;
    }
    // The delete re-reads the table, which resets the grid's columns.
    sizeColumns();
    Db->selectRow(std::min(row, m_viewer.model()->rowCount() - 1));
}
