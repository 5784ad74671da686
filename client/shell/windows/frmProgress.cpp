/*
 * Builds the progress dialog around a progress::ProgressModel: filters for test kind and period,
 * labels for the best, latest and empty cases, one tab per measure with a chart beside a table,
 * and a tab of weak characters shown as a coloured grid above a table. The model is loaded from
 * the user store once, in the constructor. A filter change calls setFilter with the current clock
 * time, and refill then redraws the labels and every measure's chart and table. The weak tab is
 * filled once and is not redone when the filter changes. Practice accepts the dialog before
 * emitting practiceRequested; export hands the model to progress::exportCsv.
 */
#include "client/shell/windows/frmProgress.h"

#include "client/shell/core/ports.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/ControlNames.h"
#include "common/ui/screencentre.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace
{

// Builds a read-only table that selects whole rows, has no row numbers, has one column per heading
// and starts with no rows; callers set the row count when they fill it. It has no parent until a
// layout places it.
QTableWidget *numberTable(const QStringList &headings)
{
    auto *t = new QTableWidget(0, int(headings.size()));
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setWordWrap(false);
    return t;
}

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

// Fixed notation with one decimal place, so 87.26 becomes "87.3".
QString number(double v)
{
    return QString::number(v, 'f', 1);
}

// Joins at most `most` pairs, each written as character×count and separated by two spaces, in the
// model's order: pairs (a,3) and (b,1) with most = 2 give "a×3  b×1". An empty list gives an empty
// string.
QString confusionText(const progress::WeakChar &w, int most)
{
    QStringList parts;
    for (qsizetype i = 0; i < w.confusions.size() && i < most; ++i)
        parts.append(QString(w.confusions[i].first) + QStringLiteral("×") +
                     QString::number(w.confusions[i].second));
    return parts.join(QStringLiteral("  "));
}

} // namespace

frmProgress::frmProgress(const QString &user, shell::UserStore &store, desktop::Prompts &prompts,
                         desktop::Clock &clock, double fontScale, QWidget *parent)
    : QDialog(parent), kindBox(new QComboBox), periodBox(new QComboBox), bestLabel(new QLabel),
      latestLabel(new QLabel), emptyLabel(new QLabel), tabs(new QTabWidget), weakGrid(new QWidget),
      weakTable(numberTable({QStringLiteral("字"), QStringLiteral("拼音"), QStringLiteral("五笔"),
                             QStringLiteral("打过"), QStringLiteral("打错"), QStringLiteral("错误率"),
                             QStringLiteral("常打成")})),
      practiceButton(new QPushButton(QStringLiteral("练习这些错字(&P)"))),
      exportButton(new QPushButton(QStringLiteral("导出CSV(&E)..."))),
      closeButton(new QPushButton(QStringLiteral("关闭"))), m_user(user), m_prompts(prompts), m_clock(clock),
      m_fontScale(fontScale)
{
    setWindowTitle(user + QStringLiteral("的进步"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    if (parent)
        setWindowIcon(parent->windowIcon());
    // The scaled font is inherited by every child. The chart height and the window size below are
    // scaled by the same factor.
    if (fontScale != 1.0) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * fontScale);
        setFont(f);
    }
    controlnames::name({{kindBox, "cmbKind"},
                        {periodBox, "cmbPeriod"},
                        {bestLabel, "lblBest"},
                        {latestLabel, "lblLatest"},
                        {tabs, "tabProgress"},
                        {weakTable, "lvWeak"},
                        {practiceButton, "cmdPractice"},
                        {exportButton, "cmdExport"},
                        {closeButton, "cmdOK"}});

    // Items are added in enum order, so the change handlers below cast currentIndex straight back
    // to Kind and Period; the two orders must stay the same.
    for (int k = 0; k < progress::kKinds; ++k)
        kindBox->addItem(progress::kindText(progress::Kind(k)));
    for (int p = 0; p < progress::kPeriods; ++p)
        periodBox->addItem(progress::periodText(progress::Period(p)));
    auto *filters = new QHBoxLayout;
    auto *kindLabel = new QLabel(QStringLiteral("测试类型(&K)："));
    kindLabel->setBuddy(kindBox);
    auto *periodLabel = new QLabel(QStringLiteral("时间(&T)："));
    periodLabel->setBuddy(periodBox);
    filters->addWidget(kindLabel);
    filters->addWidget(kindBox);
    filters->addSpacing(16);
    filters->addWidget(periodLabel);
    filters->addWidget(periodBox);
    filters->addStretch();

    for (QLabel *l : {bestLabel, latestLabel, emptyLabel}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    emptyLabel->setStyleSheet(QStringLiteral("color: #8a5a00;"));

    // charts, tables and tabs are all indexed by the Measure value, and fillChart later finds its
    // chart and table by that same index.
    for (int i = 0; i < progress::kMeasures; ++i) {
        const auto m = progress::Measure(i);
        auto *chart = new QChart;
        chart->legend()->setAlignment(Qt::AlignBottom);
        chart->setMargins(QMargins(4, 4, 4, 4));
        charts[size_t(i)] = new QChartView(chart);
        charts[size_t(i)]->setRenderHint(QPainter::Antialiasing);
        charts[size_t(i)]->setMinimumHeight(int(220 * fontScale));
        charts[size_t(i)]->setAccessibleName(progress::measureText(m) + QStringLiteral("曲线图"));
        tables[size_t(i)] =
            numberTable({QStringLiteral("次"), QStringLiteral("测试日期"),
                         progress::measureText(m) + u'(' + progress::measureUnit(m) + u')',
                         QStringLiteral("近%1次平均").arg(progress::ProgressModel::kAverageWindow)});
        tables[size_t(i)]->setAccessibleName(progress::measureText(m) + QStringLiteral("数据表"));
        // The chart is what a pupil looks at; the table is there to be read out.
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(4, 4, 4, 4);
        row->addWidget(charts[size_t(i)], 5);
        row->addWidget(tables[size_t(i)], 4);
        tabs->addTab(page, progress::measureText(m));
    }

    // The grid sits in a resizable scroll area, so a long list of weak characters scrolls instead
    // of stretching the dialog.
    m_weakLayout = new QGridLayout(weakGrid);
    m_weakLayout->setSpacing(6);
    auto *weakScroll = new QScrollArea;
    weakScroll->setWidget(weakGrid);
    weakScroll->setWidgetResizable(true);
    weakTable->setAccessibleName(QStringLiteral("薄弱字数据表"));
    auto *weakPage = new QWidget;
    auto *column = new QVBoxLayout(weakPage);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(weakScroll, 3);
    column->addWidget(weakTable, 2);
    weakTable->horizontalHeader()->setStretchLastSection(true);
    tabs->addTab(weakPage, QStringLiteral("薄弱字"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(practiceButton);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(bestLabel);
    layout->addWidget(latestLabel);
    layout->addWidget(emptyLabel);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // Headers take the platform's font for their class, not their window's.
    for (QWidget *w : findChildren<QHeaderView *>())
        w->setFont(font());

    // A failed load is reported but does not stop the dialog: it still opens with whatever the
    // model holds.
    QString error;
    if (!m_model.load(store, user, &error))
        m_prompts.message(desktop::Icon::Error, shell::appTitle(), error);
    // The filter is set before the first refill, so the labels and charts open on all kinds and
    // all periods.
    m_model.setFilter(progress::Kind::All, progress::Period::All, m_clock.now());
    refill();
    fillWeak();

    // Both handlers read both combos and read the clock again at each change, so the time passed
    // to setFilter is the time of the change, not the time the dialog opened.
    connect(kindBox, &QComboBox::currentIndexChanged, this, [this] {
        m_model.setFilter(progress::Kind(kindBox->currentIndex()),
                          progress::Period(periodBox->currentIndex()), m_clock.now());
        refill();
    });
    connect(periodBox, &QComboBox::currentIndexChanged, this, [this] {
        m_model.setFilter(progress::Kind(kindBox->currentIndex()),
                          progress::Period(periodBox->currentIndex()), m_clock.now());
        refill();
    });
    // accept runs before the signal, so a receiver finds this dialog already closed.
    connect(practiceButton, &QPushButton::clicked, this, [this] {
        accept();
        emit practiceRequested();
    });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { progress::exportCsv(m_model, m_user, m_prompts); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // 900×640 is scaled by the font factor and then capped to the screen's free area less 40×80.
    // At 1.4 on a 1280×720 free area, the request of 1260×896 becomes 1240×640.
    QSize size(int(900 * fontScale), int(640 * fontScale));
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(40, 80));
    resize(size);
    screencentre::centre(this, parent);
}

void frmProgress::refill()
{
    bestLabel->setText(m_model.bestText());
    latestLabel->setText(m_model.latestText());
    // A label is hidden when the model has no best or latest test, and the empty label shows only
    // when the model gives it text.
    bestLabel->setVisible(m_model.best() != nullptr);
    latestLabel->setVisible(m_model.latest() != nullptr);
    emptyLabel->setText(m_model.emptyText());
    emptyLabel->setVisible(!m_model.emptyText().isEmpty());
    for (int i = 0; i < progress::kMeasures; ++i)
        fillChart(progress::Measure(i));
}

void frmProgress::fillChart(progress::Measure m)
{
    const QList<double> values = m_model.series(m);
    const QList<double> average = m_model.average(m);
    QChart *chart = charts[size_t(m)]->chart();
    // The old series and axes are cleared so that each refill draws only the tests the current
    // filter keeps.
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes())
        chart->removeAxis(a);

    auto *each = new QLineSeries;
    each->setName(QStringLiteral("每次") + progress::measureText(m));
    // Point markers are drawn only up to 60 tests; beyond that only the line is shown.
    each->setPointsVisible(values.size() <= 60);
    auto *mean = new QLineSeries;
    mean->setName(QStringLiteral("近%1次平均").arg(progress::ProgressModel::kAverageWindow));
    QPen pen(QColor(0xc6, 0x28, 0x28));
    pen.setWidth(3);
    mean->setPen(pen);
    double top = 0;
    // Test n is plotted at x = n, starting at 1. The average list is read at the same index, so it
    // must be at least as long as the series.
    for (qsizetype i = 0; i < values.size(); ++i) {
        each->append(double(i + 1), values[i]);
        mean->append(double(i + 1), average[i]);
        top = std::max(top, values[i]);
    }
    chart->addSeries(each);
    chart->addSeries(mean);

    QFont labels = font();
    auto *x = new QValueAxis;
    x->setTitleText(QStringLiteral("第几次测试"));
    x->setLabelFormat(QStringLiteral("%d"));
    // The x range is at least 1..2, so a single test or none still gets a usable axis. Ticks run
    // one per test, from 2 up to 11: 5 tests give 5 ticks, and 30 tests give 11.
    x->setRange(1, std::max<double>(2, double(values.size())));
    x->setTickCount(std::min<int>(11, std::max<int>(2, int(values.size()))));
    auto *y = new QValueAxis;
    y->setTitleText(progress::measureText(m) + u'(' + progress::measureUnit(m) + u')');
    y->setLabelFormat(QStringLiteral("%d"));
    // Accuracy is fixed at 0–100. Other measures run to 10% above the highest value, but never
    // below 10: a top speed of 80 gives 88, and applyNiceNumbers then rounds the range.
    y->setRange(0, m == progress::Measure::Accuracy ? 100.0 : std::max(10.0, top * 1.1));
    if (m != progress::Measure::Accuracy)
        y->applyNiceNumbers(); // ticks at round numbers
    for (QValueAxis *a : {x, y}) {
        a->setLabelsFont(labels);
        a->setTitleFont(labels);
    }
    chart->legend()->setFont(labels);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *s : {each, mean}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }

    QTableWidget *t = tables[size_t(m)];
    const QList<progress::Test> &shown = m_model.shown();
    // Row r shows shown[r]'s date, so the model's shown list must be at least as long as the
    // series.
    t->setRowCount(int(values.size()));
    for (int r = 0; r < int(values.size()); ++r) {
        t->setItem(r, 0, cell(QString::number(r + 1)));
        t->setItem(r, 1, cell(shown[r].whenText));
        // Up to seven significant digits, so a whole value such as 85 shows as "85", unlike the
        // average column's fixed "85.0".
        t->setItem(r, 2, cell(QString::number(values[r], 'g', 7)));
        t->setItem(r, 3, cell(number(average[r])));
    }
    t->resizeColumnsToContents();
    // Every column readable without scrolling sideways, also at the large
    // font: the chart beside it gives way.
    t->setMinimumWidth(t->horizontalHeader()->length() + t->verticalScrollBar()->sizeHint().width() +
                       2 * t->frameWidth());
    // The latest test is the one a pupil looks for first.
    if (!values.isEmpty())
        t->scrollToBottom();
}

void frmProgress::fillWeak()
{
    const QList<progress::WeakChar> &weak = m_model.weak();
    // Five boxes to a row: character i goes to row i/5 and column i%5, so the seventh (i = 6)
    // lands at row 1, column 1.
    const int columns = 5;
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    // With no weak characters, a note takes the first cell and the practice button is disabled,
    // because there is nothing to practise.
    if (weak.isEmpty()) {
        auto *none =
            new QLabel(QStringLiteral("还没有打错过的汉字。做过几次测试后，这里会列出你最常打错的字。"));
        none->setWordWrap(true);
        m_weakLayout->addWidget(none, 0, 0);
        practiceButton->setEnabled(false);
    }
    for (int i = 0; i < int(weak.size()); ++i) {
        const progress::WeakChar &w = weak[i];
        auto *box = new QFrame;
        // The unique object name lets the ID selector below colour only this box's background and
        // border.
        box->setObjectName(QStringLiteral("weak%1").arg(i));
        const quint32 rgb = progress::rateColour(w.errorRate);
        box->setStyleSheet(
            QStringLiteral("#weak%1 { background: #%2; border: 1px solid #c9b79c; border-radius: 4px; }"
                           " QLabel { color: #222; }")
                .arg(i)
                .arg(rgb, 6, 16, QLatin1Char('0')));
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(6, 4, 6, 4);
        v->setSpacing(1);
        auto *glyph = new QLabel(QString(w.ch));
        glyph->setFont(big);
        glyph->setAlignment(Qt::AlignCenter);
        v->addWidget(glyph);
        // The box shows only the first space-separated pinyin and wubi code, or a dash when there
        // is none; the table below keeps the full lists.
        const QString codes = (w.pinyin.isEmpty() ? QStringLiteral("—") : w.pinyin.section(u' ', 0, 0)) +
                              QStringLiteral("  ") +
                              (w.wubi.isEmpty() ? QStringLiteral("—") : w.wubi.section(u' ', 0, 0));
        for (const QString &line :
             {codes,
              QStringLiteral("错%1/%2次  %3%").arg(w.wrong).arg(w.typed).arg(std::lround(w.errorRate * 100)),
              w.confusions.isEmpty() ? QString() : QStringLiteral("常打成 ") + confusionText(w, 2)}) {
            auto *l = new QLabel(line);
            l->setFont(font()); // a style-sheeted box passes no font on
            l->setAlignment(Qt::AlignCenter);
            v->addWidget(l);
        }
        box->setAccessibleName(QString(w.ch) + u' ' + codes + u' ' +
                               QStringLiteral("错误率%1%").arg(std::lround(w.errorRate * 100)));
        m_weakLayout->addWidget(box, i / columns, i % columns);
    }
    // The row after the last filled one takes the spare height, so the boxes stay at the top. With
    // 7 characters, rows 0 and 1 are filled and row (7+4)/5 = 2 stretches.
    m_weakLayout->setRowStretch(int(weak.size() + columns - 1) / columns, 1);

    weakTable->setRowCount(int(weak.size()));
    for (int r = 0; r < int(weak.size()); ++r) {
        const progress::WeakChar &w = weak[r];
        weakTable->setItem(r, 0, cell(QString(w.ch)));
        weakTable->setItem(r, 1, cell(w.pinyin));
        weakTable->setItem(r, 2, cell(w.wubi));
        weakTable->setItem(r, 3, cell(QString::number(w.typed)));
        weakTable->setItem(r, 4, cell(QString::number(w.wrong)));
        weakTable->setItem(r, 5, cell(number(w.errorRate * 100) + u'%'));
        // The table lists up to five confusions, where the boxes show two.
        weakTable->setItem(r, 6, cell(confusionText(w, 5)));
    }
    weakTable->resizeColumnsToContents();
}
