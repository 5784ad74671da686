#pragma once
// The Internet list of the article chooser: netlist.cfg fetched from the web
// service with the dialog's own transfer (8-second time-out), stored, and
// read back entry by entry; and what the chooser hands to the Internet
// article download when the user picks one.

#include "client/web/core/webservice.h"

#include <QList>
#include <QString>

namespace web
{

inline constexpr auto kNetListFile = "netlist.cfg";
inline constexpr int kNetListTimeoutSeconds = 8;

struct NetArticle {
    QString title;
    qint16 timelen = 0;
    QString date;
    QString fileid;
    QString addr;
};

// The "时长" cell: the number with a blank where a sign would stand.
QString timeCell(qint16 minutes);
// The time limit the cell starts: its leading number; 0 (no limit given)
// and below is a 50-minute test.
qint16 minutesFromCell(const QString &cell);

// What OK on the Internet list hands on.
struct InternetChoice {
    QString fileName; // title + ".txt"
    qint16 minutes = 0;
    QString fileid;
    QString addr;
};
InternetChoice choiceFromRow(const QString &title, const QString &timeCellText, const QString &fileid,
                             const QString &addr);

class NetList
{
  public:
    explicit NetList(WebService &web);

    enum class Outcome {
        Offline, // said so; the chooser goes back to the local list
        Failed,  // said so; the list keeps the rows read before the failure
        Loaded,
    };
    // Rows of the entries that are not test-only, in file order.
    Outcome fill(QList<NetArticle> *rows);
    // The chooser closes while the list is loading.
    void cancel() { m_fetcher.cancel(); }

  private:
    WebService &m_web;
    Fetcher m_fetcher; // the dialog's own transfer
};

} // namespace web
