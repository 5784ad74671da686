#pragma once
// The live score table of an exam: one row per login or result, thirteen text
// cells per row. A table model, so the server window shows it directly, but
// without widgets: the headless service and the tests use it as it is.
//
// Rows sit behind pointers so inserting at the top and sorting thousands of
// candidates move pointers, not strings. Each row keeps its numeric keys,
// read once when its cells change, and the rows of each admission number are
// indexed, so a message costs the same in a class of ten or of a hundred
// thousand. After a ranking, ranking again by the same column and direction
// moves only the rows changed since (the result is the full sort's, ties and
// all).

#include "common/lanmsg.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class ResultsJournal;

class ScoreTable : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column {
        Status = 0,
        Source,
        Rank,
        Admission,
        Name,
        Time,
        Elapsed,
        Right,
        Wrong,
        Accuracy,
        Speed,
        Score,
        Ip,
        ColumnCount
    };
    using Row = std::array<QString, ColumnCount>;

    explicit ScoreTable(QObject *parent = nullptr);

    // Every operation below is also written to the journal, when there is one.
    void setJournal(ResultsJournal *journal) { m_journal = journal; }

    static QStringList captions();
    static int widthTwips(int column);
    static bool isNumericColumn(int column);

    // The connection handling's operations; multiWord is "ALLOWMULTI",
    // "NOMULTI" or anything else. Each returns whether the candidate now
    // counts as newly online (LOGIN) or nothing.
    // LOGIN: true when the online count goes up by one.
    bool login(const QString &admission, const QString &name, const QString &time, const QString &ip,
               const QString &multiWord);
    // SCORE: fills the candidate's row without a result (or their only row
    // under NOMULTI), otherwise adds one at the top. With wholeTimeMinutes
    // above 0 a paper result's score column is its right count over those
    // minutes, not over the time the candidate used.
    void score(const lanmsg::Score &result, const QString &time, const QString &ip, const QString &multiWord,
               int wholeTimeMinutes = 0);
    // The score column of a result: as sent, or recomputed as above.
    static QString scoreCell(const lanmsg::Score &result, int wholeTimeMinutes);
    // QUIT: the first row of the candidate becomes "离线".
    void quit(const QString &admission);
    // Someone tried to take the candidate's number: the status cells of
    // their rows show "！" after their text and the warning as its tip. Only
    // the view shows it; cells, journal and exports stay as they are.
    void warn(const QString &admission, const QString &text);
    QString warning(const QString &admission) const { return m_warnings.value(admission); }
    // Stopping the service: every row "断线".
    void markAllDisconnected();
    bool hasOnlineRow() const;

    // Ranking by a numeric column (the "排名" button: column Score, forced descending).
    void sortNumerically(int column, bool forceDescending);
    // A click on column header c: numeric columns rank, the others sort as text.
    void headerClicked(int column);
    // Number of distinct admission numbers.
    int candidateCount() const;
    // Removes a row; false when there is no such row.
    bool removeRow(int row);

    int count() const { return int(m_rows.size()); }
    Row row(int i) const;
    QString cell(int row, int column) const;

    bool descending() const { return m_descending; }
    bool textSorted() const { return m_textSorted; }
    int textSortColumn() const { return m_textSortColumn; }
    bool textSortAscending() const { return m_textAscending; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The leading number of a cell as the ranking reads it ("96%" -> 96 in
    // the accuracy column, "abc" -> 0).
    static double numericKey(const QString &cell, int column);

  private:
    struct Entry {
        Row cells;
        std::array<double, ColumnCount> keys{}; // numericKey of each numeric column
        qint64 slot = 0;                        // the row's position is slot - m_base
        bool unplaced = false;                  // changed since the last ranking
    };
    // A row's place in the table. Its rank lives here, not in its cells,
    // and beside it the score the rank follows: ranking a hundred thousand
    // rows again reads and writes memory in order, and the rank cell's text
    // is made when someone reads it.
    struct Place {
        std::unique_ptr<Entry> entry;
        double scoreKey = 0; // entry->keys[Score]
        int rank = 0;        // 0 while the rank cell is empty
        Entry *operator->() const { return entry.get(); }
    };
    static double key(const Place &p, int column)
    {
        return column == Rank ? p.rank : p->keys[size_t(column)];
    }

    int position(const Entry *e) const { return int(e->slot - m_base); }
    void renumber(size_t from, size_t to);
    // The candidate's rows, topmost first.
    std::vector<Entry *> rowsOf(const QString &admission) const;
    void insertTop(Row row);
    void changed(Entry *e);
    void readKeys(Entry &e);
    void markUnplaced(Entry &e);
    void forgetRanking();
    void sortAll(int column);
    void placeUnplaced(int column);
    void assignRanks();
    // Reorders rows inside reorder(), with the views' selections following their rows.
    template <typename Reorder> void reorderRows(Reorder reorder);
    void placeSorted(int row);
    bool textLess(const Row &a, const Row &b) const;
    void applyTextSort();

    // New rows go on top: a deque keeps that cheap at any table size.
    std::deque<Place> m_rows;
    qint64 m_base = 0; // falls by one with each row put on top, so the others' slots need no change
    ResultsJournal *m_journal = nullptr;
    QHash<QString, std::vector<Entry *>> m_byAdmission;
    // The order of the last ranking while it still holds: its column (-1:
    // none), its direction and the rows changed or added since.
    int m_rankedColumn = -1;
    bool m_rankedDescending = false;
    std::vector<Entry *> m_unplaced;
    QHash<QString, QString> m_warnings; // admission number -> the latest warning
    bool m_descending = false;          // ranking direction; the first header click flips it to descending
    bool m_textSorted = false;
    int m_textSortColumn = 0;
    bool m_textAscending = true;
};
