#include "server/core/scoretable.h"

#include "server/core/resultsjournal.h"

#include "common/numtext.h"

#include <QCollator>

#include <algorithm>

namespace
{

const char *const kCaptions[] = {"状态", "来源", "名次",   "准考证号", "考生姓名", "时间", "实际用时",
                                 "正确", "错误", "正确率", "速度",     "成绩",     "IP"};
const int kWidths[] = {800, 800, 600, 1100, 1000, 1900, 1000, 700, 700, 800, 800, 800, 1700};

const QString kOnline = QStringLiteral("在线");
const QString kOffline = QStringLiteral("离线");
const QString kDisconnected = QStringLiteral("断线");
const QString kAllowMulti = QStringLiteral("ALLOWMULTI");
const QString kNoMulti = QStringLiteral("NOMULTI");
const QString kPaperTest = QStringLiteral("试卷");

const QCollator &collator()
{
    static const QCollator c = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return c;
}

} // namespace

ScoreTable::ScoreTable(QObject *parent) : QAbstractTableModel(parent) {}

QStringList ScoreTable::captions()
{
    QStringList l;
    for (const char *c : kCaptions)
        l << QString::fromUtf8(c);
    return l;
}

int ScoreTable::widthTwips(int column)
{
    return column >= 0 && column < ColumnCount ? kWidths[column] : 0;
}

bool ScoreTable::isNumericColumn(int column)
{
    switch (column) {
    case Rank:
    case Admission:
    case Right:
    case Wrong:
    case Accuracy:
    case Speed:
    case Score:
        return true;
    default:
        return false;
    }
}

double ScoreTable::numericKey(const QString &cell, int column)
{
    QStringView t(cell);
    if (column == Accuracy && t.endsWith(u'%'))
        t.chop(1);
    return numtext::leadingNumber(t);
}

int ScoreTable::findFirst(const QString &admission) const
{
    if (!m_admissionCounts.contains(admission))
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->at(Admission) == admission)
            return int(i);
    return -1;
}

void ScoreTable::addAdmission(const QString &a)
{
    ++m_admissionCounts[a];
}

void ScoreTable::dropAdmission(const QString &a)
{
    auto it = m_admissionCounts.find(a);
    if (it != m_admissionCounts.end() && --it.value() <= 0)
        m_admissionCounts.erase(it);
}

void ScoreTable::insertTop(Row row)
{
    addAdmission(row[Admission]);
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), std::make_unique<Row>(std::move(row)));
    endInsertRows();
    if (m_textSorted)
        placeSorted(0);
}

void ScoreTable::changed(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    if (m_textSorted)
        placeSorted(row);
}

bool ScoreTable::login(const QString &admission, const QString &name, const QString &time, const QString &ip,
                       const QString &multiWord)
{
    if (m_journal)
        m_journal->login(admission, name, time, ip, multiWord);
    // Counts the candidate online once, however many of their rows the walk
    // passes: only when none of them was online already.
    bool wasOnline = false;
    // A candidate the table has never seen needs no walk (the usual login).
    const bool known = m_admissionCounts.contains(admission);
    for (size_t i = 0; known && i < m_rows.size(); ++i) {
        Row &r = *m_rows[i];
        if (r[Admission] != admission)
            continue;
        wasOnline = wasOnline || r[Status] == kOnline;
        if (r[Source].isEmpty() || multiWord == kNoMulti) {
            // The candidate's row without a result (or, with one row per
            // candidate, their only row) is theirs again; NOMULTI keeps the
            // old figures until the next result overwrites them.
            r[Status] = kOnline;
            r[Source].clear();
            r[Name] = name;
            r[Time] = time;
            r[Ip] = ip;
            changed(int(i));
            return !wasOnline;
        }
        if (multiWord == kAllowMulti)
            break;
    }
    Row r;
    r[Status] = kOnline;
    r[Admission] = admission;
    r[Name] = name;
    r[Time] = time;
    for (int c : {Elapsed, Right, Wrong, Accuracy, Speed, Score})
        r[c] = QStringLiteral("0");
    r[Ip] = ip;
    insertTop(std::move(r));
    return !wasOnline;
}

QString ScoreTable::scoreCell(const lanmsg::Score &result, int wholeTimeMinutes)
{
    // Only a paper has a whole time; an article of the candidate's own
    // choosing (ALLOWSEL) keeps the score it came with.
    if (wholeTimeMinutes <= 0 || result.testKind != kPaperTest)
        return result.score;
    const auto right = qint64(std::max(0.0, numtext::leadingNumber(result.right)));
    return numtext::singleText(numtext::scorePerMinute(right, float(wholeTimeMinutes)));
}

void ScoreTable::score(const lanmsg::Score &result, const QString &time, const QString &ip,
                       const QString &multiWord, int wholeTimeMinutes)
{
    if (m_journal)
        m_journal->score(result, time, ip, multiWord, wholeTimeMinutes);
    const QString &admission = result.admission;
    auto fill = [&](Row &r) {
        r[Source] = result.testKind;
        r[Time] = time;
        r[Elapsed] = result.elapsed;
        r[Right] = result.right;
        r[Wrong] = result.wrong;
        r[Accuracy] = result.accuracy;
        r[Speed] = result.speed;
        r[Score] = scoreCell(result, wholeTimeMinutes);
        r[Ip] = ip;
    };
    const bool known = m_admissionCounts.contains(admission);
    for (size_t i = 0; known && i < m_rows.size(); ++i) {
        Row &r = *m_rows[i];
        if (r[Admission] != admission)
            continue;
        if (r[Source].isEmpty() || multiWord == kNoMulti) {
            fill(r);
            changed(int(i));
            return;
        }
        if (multiWord == kAllowMulti)
            break;
    }
    Row r;
    r[Status] = kOnline;
    r[Admission] = admission;
    r[Name] = result.name;
    fill(r);
    insertTop(std::move(r));
}

void ScoreTable::quit(const QString &admission)
{
    if (m_journal)
        m_journal->quit(admission);
    const int i = findFirst(admission);
    if (i < 0)
        return;
    m_rows[size_t(i)]->at(Status) = kOffline;
    changed(i);
}

void ScoreTable::warn(const QString &admission, const QString &text)
{
    m_warnings.insert(admission, text);
    if (!m_rows.empty())
        emit dataChanged(index(0, Status), index(count() - 1, Status));
}

bool ScoreTable::hasOnlineRow() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const auto &r) { return r->at(Status) == kOnline; });
}

void ScoreTable::markAllDisconnected()
{
    if (m_journal)
        m_journal->disconnectAll();
    if (m_rows.empty())
        return;
    for (auto &r : m_rows)
        r->at(Status) = kDisconnected;
    emit dataChanged(index(0, Status), index(count() - 1, Status));
    if (m_textSorted && m_textSortColumn == Status)
        applyTextSort();
}

void ScoreTable::sortNumerically(int column, bool forceDescending)
{
    if (m_journal)
        m_journal->sortNumerically(column, forceDescending);
    if (column < 0 || column >= ColumnCount)
        return;
    m_descending = forceDescending ? true : !m_descending;
    const size_t n = m_rows.size();
    beginResetModel();
    std::vector<std::pair<double, Row *>> keyed;
    keyed.reserve(n);
    for (auto &r : m_rows) {
        const double key = numericKey(r->at(size_t(column)), column);
        keyed.emplace_back(key, r.release());
    }
    // Equal keys keep their order, exactly as the neighbour-swapping sort did.
    if (m_descending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });

    for (size_t i = 0; i < n; ++i)
        m_rows[i].reset(keyed[i].second);
    if (column == Score && n > 0) {
        // Ties share the rank of the first of them; the next score gets its position.
        if (m_descending) {
            for (size_t i = 0; i < n; ++i) {
                const bool tie = i > 0 && keyed[i].first == keyed[i - 1].first;
                m_rows[i]->at(Rank) = tie ? m_rows[i - 1]->at(Rank) : QString::number(i + 1);
            }
        } else {
            for (size_t k = n; k-- > 0;) {
                const bool tie = k + 1 < n && keyed[k].first == keyed[k + 1].first;
                m_rows[k]->at(Rank) = tie ? m_rows[k + 1]->at(Rank) : QString::number(n - k);
            }
        }
    }
    endResetModel();
}

bool ScoreTable::textLess(const Row &a, const Row &b) const
{
    const int c = collator().compare(a[size_t(m_textSortColumn)], b[size_t(m_textSortColumn)]);
    return m_textAscending ? c < 0 : c > 0;
}

void ScoreTable::applyTextSort()
{
    beginResetModel();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const auto &a, const auto &b) { return textLess(*a, *b); });
    endResetModel();
}

void ScoreTable::placeSorted(int row)
{
    // A new or rewritten row moves to its place among the others; a row that
    // is in order where it stands stays (after a ranking the list is in rank
    // order, and a result must not shuffle it).
    const size_t r = size_t(row);
    const bool afterPrev = r == 0 || !textLess(*m_rows[r], *m_rows[r - 1]);
    const bool beforeNext = r + 1 >= m_rows.size() || !textLess(*m_rows[r + 1], *m_rows[r]);
    if (afterPrev && beforeNext)
        return;
    emit layoutAboutToBeChanged();
    std::unique_ptr<Row> moving = std::move(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    auto pos = std::upper_bound(m_rows.begin(), m_rows.end(), moving,
                                [this](const auto &a, const auto &b) { return textLess(*a, *b); });
    m_rows.insert(pos, std::move(moving));
    emit layoutChanged();
}

void ScoreTable::headerClicked(int column)
{
    if (m_journal)
        m_journal->headerClicked(column);
    if (column < 0 || column >= ColumnCount)
        return;
    if (isNumericColumn(column)) {
        sortNumerically(column, false);
        return;
    }
    if (column == m_textSortColumn) {
        // Same column: only the order flips; rows move only once the list sorts at all.
        m_textAscending = !m_textAscending;
    } else {
        m_textAscending = true;
        m_textSortColumn = column;
        m_textSorted = true;
    }
    if (m_textSorted)
        applyTextSort();
}

int ScoreTable::candidateCount() const
{
    if (m_rows.size() <= 1)
        return int(m_rows.size());
    return int(m_admissionCounts.size());
}

bool ScoreTable::removeRow(int row)
{
    if (row < 0 || row >= count())
        return false;
    if (m_journal)
        m_journal->removeRow(row);
    beginRemoveRows({}, row, row);
    dropAdmission(m_rows[size_t(row)]->at(Admission));
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

int ScoreTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int ScoreTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ScoreTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QString text = cell(index.row(), index.column());
    if (index.column() == Status && !m_warnings.isEmpty()) {
        const QString warning = m_warnings.value(cell(index.row(), Admission));
        if (!warning.isEmpty())
            return role == Qt::ToolTipRole ? warning : text + QStringLiteral("！");
    }
    return text;
}

QVariant ScoreTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kCaptions[section]);
}
