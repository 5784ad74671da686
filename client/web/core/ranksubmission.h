#pragma once
// Submitting a result to the ranking: the checks, the name for the default
// user, the location from the IP-to-location page, the rank record and its
// letters appended to the ranking address, opened in the user's browser.
// The client never learns whether the web service took it.

#include "client/web/core/webservice.h"
#include "common/rankrecord.h"

namespace web
{

// The last test as the main window holds it.
struct RankInputs {
    int articleSource = 0; // 1: the Internet list
    float score = 0.0f;
    bool normalEnd = false;
    QString endTime;                     // the general date-time text; empty when no test ended
    QString right, wrong, rate, elapsed; // box texts
    qint32 speed = 0;
    int deleteCount = 0;
    QString fileid;
};

class RankPort
{
  public:
    virtual ~RankPort() = default;
    virtual QString currentUser() = 0;
    // frmName, modal; afterwards the last test's record is stored again
    // under the new name. Nothing happens when it is closed without a name.
    virtual void askNewName() = 0;
};

QString defaultUserName(); // "用户一"

// The record the inputs give, each field as sent; "|" cannot be carried and
// is left out of every field.
rank::RankRecord rankRecord(const RankInputs &in, const QString &user, const QString &location,
                            MachineInfo &machine);

class RankSubmission
{
  public:
    explicit RankSubmission(WebService &web) : m_web(web) {}

    // 提交成绩并查看排名
    void submit(const RankInputs &inputs, RankPort &port);
    // 查看排名榜
    void showRankList();

    // The address submit opened last (empty before).
    QString lastUrl() const { return m_lastUrl; }

  private:
    void open(const QString &url);

    WebService &m_web;
    QString m_lastUrl;
};

} // namespace web
