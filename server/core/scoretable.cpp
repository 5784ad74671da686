/*
 * Keeps the exam's score rows for views and exports: each row is a Place in a deque that owns an
 * Entry holding the cells, their numeric keys and a slot, and a row's position is its slot minus
 * m_base. Putting a row on top only lowers m_base, while any move inside the deque renumbers the
 * slots of the span it touched. The login, score and quit handlers find rows through the admission
 * index, rewrite cells and call changed(), which re-reads keys, notifies views and, under a text
 * sort, moves the row to its place. Ranking by the same column and direction again reinserts only
 * the rows changed since, until a 33rd change drops that ranking. Each reorder goes through
 * reorderRows so selections follow their rows.
 */
#include "server/core/scoretable.h"

#include "server/core/resultsjournal.h"

#include "common/numtext.h"

#include <QCollator>

#include <algorithm>

namespace
{

// Listed in Column order; kWidths below runs parallel to it.
const char *const kCaptions[] = {"状态", "来源", "名次",   "准考证号", "考生姓名", "时间", "实际用时",
                                 "正确", "错误", "正确率", "速度",     "成绩",     "IP"};
const int kWidths[] = {800, 800, 600, 1100, 1000, 1900, 1000, 700, 700, 800, 800, 800, 1700};

const QString kOnline = QStringLiteral("在线");
const QString kOffline = QStringLiteral("离线");
const QString kDisconnected = QStringLiteral("断线");
const QString kAllowMulti = QStringLiteral("ALLOWMULTI");
const QString kNoMulti = QStringLiteral("NOMULTI");
const QString kPaperTest = QStringLiteral("试卷");

// Built on first use and shared by every text sort: Chinese collation, with case ignored.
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

// Only the accuracy column loses a trailing '%'; "96%" in the speed column goes to leadingNumber
// whole.
double ScoreTable::numericKey(const QString &cell, int column)
{
    QStringView t(cell);
    if (column == Accuracy && t.endsWith(u'%'))
        t.chop(1);
    return numtext::leadingNumber(t);
}

namespace
{

// More rows changed than this since a ranking and a full sort is cheaper than moving each.
constexpr size_t kFewUnplaced = 32;

} // namespace

// Must follow every move inside m_rows, since position(), reorderRows and placeUnplaced all read
// positions from slots.
void ScoreTable::renumber(size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        m_rows[i]->slot = m_base + qint64(i);
}

// A copy of the index, ordered by slot: the lowest slot is the topmost row, because position is
// slot minus m_base.
std::vector<ScoreTable::Entry *> ScoreTable::rowsOf(const QString &admission) const
{
    const auto it = m_byAdmission.constFind(admission);
    if (it == m_byAdmission.constEnd())
        return {};
    std::vector<Entry *> rows = *it;
    std::sort(rows.begin(), rows.end(), [](const Entry *a, const Entry *b) { return a->slot < b->slot; });
    return rows;
}

void ScoreTable::readKeys(Entry &e)
{
    // The ranked column's key is saved first so a change to any other cell, such as Ip, leaves the
    // row in its ranked place.
    const double rankedKeyBefore = m_rankedColumn >= 0 ? e.keys[size_t(m_rankedColumn)] : 0;
    for (int c = 0; c < ColumnCount; ++c)
        if (isNumericColumn(c) && c != Rank)
            e.keys[size_t(c)] = numericKey(e.cells[size_t(c)], c);
    // Mirrors the score key into the Place, where assignRanks reads it.
    m_rows[size_t(position(&e))].scoreKey = e.keys[Score];
    // A row whose key stayed is still in its place.
    if (m_rankedColumn >= 0 && e.keys[size_t(m_rankedColumn)] != rankedKeyBefore)
        markUnplaced(e);
}

void ScoreTable::markUnplaced(Entry &e)
{
    if (m_rankedColumn < 0 || e.unplaced)
        return;
    // Once 32 rows are waiting, the next change drops the ranking, so the following ranking is a
    // full sort.
    if (m_unplaced.size() >= kFewUnplaced) {
        forgetRanking();
        return;
    }
    e.unplaced = true;
    m_unplaced.push_back(&e);
}

void ScoreTable::forgetRanking()
{
    // Flags are cleared before the list, so no entry is left marked while off the list.
    for (Entry *e : m_unplaced)
        e->unplaced = false;
    m_unplaced.clear();
    m_rankedColumn = -1;
}

template <typename Reorder> void ScoreTable::reorderRows(Reorder reorder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are tied to entries before the move and found again by their new slots,
    // so reorder() must renumber every row it moves.
    const QModelIndexList before = persistentIndexList();
    std::vector<const Entry *> entries;
    entries.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        entries.push_back(m_rows[size_t(i.row())].entry.get());
    reorder();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(position(entries[size_t(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ScoreTable::insertTop(Row row)
{
    auto e = std::make_unique<Entry>();
    e->cells = std::move(row);
    // The new row gets position 0 and every other row's position grows by one without touching its
    // slot.
    e->slot = --m_base;
    Entry *entry = e.get();
    m_byAdmission[entry->cells[Admission]].push_back(entry);
    beginInsertRows({}, 0, 0);
    m_rows.push_front(Place{std::move(e)});
    endInsertRows();
    // Keys are read after the row is in m_rows, since readKeys finds its Place by position. The
    // explicit markUnplaced covers a new row whose ranked key is 0, which readKeys sees as
    // unchanged.
    readKeys(*entry);
    markUnplaced(*entry);
    if (m_textSorted)
        placeSorted(0);
}

void ScoreTable::changed(Entry *e)
{
    readKeys(*e);
    const int row = position(e);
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
    // Rows are tried topmost first.
    for (Entry *e : rowsOf(admission)) {
        Row &r = e->cells;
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
            changed(e);
            return !wasOnline;
        }
        // Under ALLOWMULTI only the topmost row can be reused; any other word looks further down.
        // With a finished top row and an empty lower one, ALLOWMULTI adds a row and other words
        // refill the lower one.
        if (multiWord == kAllowMulti)
            break;
    }
    Row r;
    r[Status] = kOnline;
    r[Admission] = admission;
    r[Name] = name;
    r[Time] = time;
    // Numeric cells start as "0" so the row has keys and ranks like a result.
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
    // A right count such as "-3" becomes 0 before the per-minute score is made.
    const auto right = qint64(std::max(0.0, numtext::leadingNumber(result.right)));
    return numtext::singleText(numtext::scorePerMinute(right, float(wholeTimeMinutes)));
}

void ScoreTable::score(const lanmsg::Score &result, const QString &time, const QString &ip,
                       const QString &multiWord, int wholeTimeMinutes)
{
    if (m_journal)
        m_journal->score(result, time, ip, multiWord, wholeTimeMinutes);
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
    // The same walk as in login, so the two handlers pick the same row for a candidate.
    for (Entry *e : rowsOf(result.admission)) {
        if (e->cells[Source].isEmpty() || multiWord == kNoMulti) {
            fill(e->cells);
            changed(e);
            return;
        }
        if (multiWord == kAllowMulti)
            break;
    }
    Row r;
    r[Status] = kOnline;
    r[Admission] = result.admission;
    r[Name] = result.name;
    fill(r);
    insertTop(std::move(r));
}

void ScoreTable::quit(const QString &admission)
{
    if (m_journal)
        m_journal->quit(admission);
    const std::vector<Entry *> rows = rowsOf(admission);
    if (rows.empty())
        return;
    // Only the topmost row goes offline; the candidate's other rows keep their status.
    rows.front()->cells[Status] = kOffline;
    changed(rows.front());
}

void ScoreTable::warn(const QString &admission, const QString &text)
{
    // A later warning for the same number replaces the earlier one. The whole status column is
    // refreshed, since the candidate's rows can sit anywhere.
    m_warnings.insert(admission, text);
    if (!m_rows.empty())
        emit dataChanged(index(0, Status), index(count() - 1, Status));
}

bool ScoreTable::hasOnlineRow() const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const auto &e) { return e->cells[Status] == kOnline; });
}

void ScoreTable::markAllDisconnected()
{
    if (m_journal)
        m_journal->disconnectAll();
    if (m_rows.empty())
        return;
    for (auto &e : m_rows)
        e->cells[Status] = kDisconnected;
    emit dataChanged(index(0, Status), index(count() - 1, Status));
    // Only a text sort on the status column can be put out of order here, as no other cell
    // changed.
    if (m_textSorted && m_textSortColumn == Status)
        applyTextSort();
}

void ScoreTable::sortNumerically(int column, bool forceDescending)
{
    // The journal records the call before the column is checked, so an out-of-range click is
    // journalled too.
    if (m_journal)
        m_journal->sortNumerically(column, forceDescending);
    if (column < 0 || column >= ColumnCount)
        return;
    // Without forcing, each call flips the direction: the first ranking is descending.
    m_descending = forceDescending ? true : !m_descending;
    if (column == m_rankedColumn && m_descending == m_rankedDescending)
        placeUnplaced(column);
    else
        sortAll(column);
    // Forgetting clears the unplaced list, and the new ranking is recorded after it. Only a Score
    // ranking refreshes ranks; other columns carry the old ranks along with their rows.
    forgetRanking();
    m_rankedColumn = column;
    m_rankedDescending = m_descending;
    if (column == Score)
        assignRanks();
}

void ScoreTable::sortAll(int column)
{
    reorderRows([&] {
        // Places are moved out with their keys and back, so Entries never move in memory and index
        // pointers stay valid.
        std::vector<std::pair<double, Place>> keyed;
        keyed.reserve(m_rows.size());
        for (Place &p : m_rows) {
            const double k = key(p, column);
            keyed.emplace_back(k, std::move(p));
        }
        // Equal keys keep their order, exactly as the neighbour-swapping sort did.
        if (m_descending)
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first > b.first; });
        else
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_rows[i] = std::move(keyed[i].second);
        renumber(0, m_rows.size());
    });
}

void ScoreTable::placeUnplaced(int column)
{
    if (m_unplaced.empty())
        return;
    // The other rows are still in the order of the ranking; the stable sort
    // would put each changed row after the rows with a better key and, among
    // equal keys, by where it stood. Slots still say where every row stood.
    const bool descending = m_descending;
    auto before = [column, descending](const Place &a, const Place &b) {
        const double ka = key(a, column), kb = key(b, column);
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        return a->slot < b->slot;
    };
    reorderRows([&] {
        // Highest slot first, so erasing from the bottom leaves the positions of rows still to
        // remove unchanged.
        std::sort(m_unplaced.begin(), m_unplaced.end(),
                  [](const Entry *a, const Entry *b) { return a->slot > b->slot; });
        // Rows above the first place touched and below the last keep their positions.
        size_t first = m_rows.size(), last = 0;
        std::vector<Place> moving;
        for (Entry *e : m_unplaced) { // from the bottom, so the positions above stay right
            const size_t at = size_t(position(e));
            first = std::min(first, at);
            last = std::max(last, at);
            moving.push_back(std::move(m_rows[at]));
            m_rows.erase(m_rows.begin() + qsizetype(at));
        }
        // Reinserting from the top keeps the equal-key order by slot that the stable sort would
        // give.
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) { // where they stood, from the top
            const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), *it, before);
            const size_t to = size_t(at - m_rows.begin());
            first = std::min(first, to);
            // Rows put in later above this one push it down, at most one each.
            last = std::max(last, to + moving.size() - 1);
            m_rows.insert(at, std::move(*it));
        }
        renumber(first, std::min(last + 1, m_rows.size()));
    });
}

void ScoreTable::assignRanks()
{
    // Ties share the rank of the first of them; the next score gets its position.
    const size_t n = m_rows.size();
    size_t first = n, last = 0;
    auto setRank = [&](size_t i, int rank) {
        Place &p = m_rows[i];
        if (p.rank == rank)
            return;
        p.rank = rank;
        first = std::min(first, i);
        last = std::max(last, i);
    };
    // Descending scores 90, 90, 80 get ranks 1, 1, 3.
    if (m_descending) {
        for (size_t i = 0; i < n; ++i) {
            const bool tie = i > 0 && m_rows[i].scoreKey == m_rows[i - 1].scoreKey;
            setRank(i, tie ? m_rows[i - 1].rank : int(i + 1));
        }
    } else {
        // Ascending, rank 1 is the bottom row: 80, 90, 90 get ranks 3, 1, 1, counted from the
        // bottom.
        for (size_t k = n; k-- > 0;) {
            const bool tie = k + 1 < n && m_rows[k].scoreKey == m_rows[k + 1].scoreKey;
            setRank(k, tie ? m_rows[k + 1].rank : int(n - k));
        }
    }
    // Only rows whose rank changed widen the refreshed range; no change, no signal.
    if (first <= last)
        emit dataChanged(index(int(first), Rank), index(int(last), Rank));
}

bool ScoreTable::textLess(const Row &a, const Row &b) const
{
    const int c = collator().compare(a[size_t(m_textSortColumn)], b[size_t(m_textSortColumn)]);
    return m_textAscending ? c < 0 : c > 0;
}

void ScoreTable::applyTextSort()
{
    // A text sort breaks the ranking order, so later rankings sort in full.
    forgetRanking();
    reorderRows([&] {
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [this](const auto &a, const auto &b) { return textLess(a->cells, b->cells); });
        renumber(0, m_rows.size());
    });
}

void ScoreTable::placeSorted(int row)
{
    // A new or rewritten row moves to its place among the others; a row that
    // is in order where it stands stays (after a ranking the list is in rank
    // order, and a result must not shuffle it).
    const size_t r = size_t(row);
    // A row equal to its neighbours counts as in order and stays put.
    const bool afterPrev = r == 0 || !textLess(m_rows[r]->cells, m_rows[r - 1]->cells);
    const bool beforeNext = r + 1 >= m_rows.size() || !textLess(m_rows[r + 1]->cells, m_rows[r]->cells);
    if (afterPrev && beforeNext)
        return;
    forgetRanking();
    reorderRows([&] {
        Place moving = std::move(m_rows[r]);
        m_rows.erase(m_rows.begin() + row);
        // upper_bound puts the row after rows equal to it; only rows between its old and new place
        // are renumbered.
        const auto pos =
            std::upper_bound(m_rows.begin(), m_rows.end(), moving,
                             [this](const auto &a, const auto &b) { return textLess(a->cells, b->cells); });
        const size_t to = size_t(pos - m_rows.begin());
        m_rows.insert(pos, std::move(moving));
        renumber(std::min(r, to), std::max(r, to) + 1);
    });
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
    // The sort column starts at 0, so a first click on Status only flips the direction and moves
    // nothing.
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
    // With zero or one row the row count is returned as it is.
    if (m_rows.size() <= 1)
        return int(m_rows.size());
    return int(m_byAdmission.size());
}

bool ScoreTable::removeRow(int row)
{
    if (row < 0 || row >= count())
        return false;
    // Only a valid removal reaches the journal.
    if (m_journal)
        m_journal->removeRow(row);
    Entry *e = m_rows[size_t(row)].entry.get();
    const auto it = m_byAdmission.find(e->cells[Admission]);
    if (it != m_byAdmission.end()) {
        // The index and the unplaced list are cleared of the entry before its Place is erased,
        // since the Place's unique_ptr deletes the entry.
        std::erase(*it, e);
        if (it->empty())
            m_byAdmission.erase(it);
    }
    if (e->unplaced)
        std::erase(m_unplaced, e);
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // The rows below move up one.
    renumber(size_t(row), m_rows.size());
    return true;
}

ScoreTable::Row ScoreTable::row(int i) const
{
    Row r = m_rows[size_t(i)]->cells;
    // The rank comes from the Place, not from the stored cell.
    r[Rank] = cell(i, Rank);
    return r;
}

QString ScoreTable::cell(int row, int column) const
{
    const Place &p = m_rows[size_t(row)];
    if (column != Rank)
        return p->cells[size_t(column)];
    // A rank of 0 shows as an empty cell.
    return p.rank > 0 ? QString::number(p.rank) : QString();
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
    // Only display and tooltip roles have data; without a warning, the tooltip is the cell text.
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
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kCaptions[section]);
}
