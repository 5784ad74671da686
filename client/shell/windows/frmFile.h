#pragma once
// The article chooser: the ".txt" files of the "Files" folder in the program
// folder, and the Internet list of the web service (web::NetList). Without a
// web service the Internet option is there but disabled.

#include "client/web/core/netlist.h"
#include "common/prompts.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

class frmFile : public QDialog
{
    Q_OBJECT
  public:
    explicit frmFile(desktop::Prompts &prompts, QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("选择文章"); }
    static QString localNote() { return QStringLiteral("本地文章目录是打字通目录下的Files文件夹"); }
    static QString internetNote()
    {
        return QStringLiteral("互联网文章可以参加全国排名。时长为0表示不限时，打完即止");
    }
    static QString loadingText() { return QStringLiteral("正在加载列表……"); }

    std::array<QRadioButton *, 2> sourceOptions; // 0 "本地文章", 1 "互联网文章"
    QTreeWidget *const articleList;              // lvLocal
    QTreeWidget *const netList; // lvNet: 文章, 时长, 上线日期 and the hidden FILEID, ADDR
    QLabel *const loadingPanel;
    QLabel *const noteLabel;
    QPushButton *const okButton;
    QPushButton *const cancelButton;

    // The articles of the "Files" folder (found without regard to case):
    // names of normal files ending in ".txt" in any case, without it, in name
    // order. Empty when the folder is missing.
    static QStringList localArticles();
    void loadLocalList(); // LoadLocalList: the list from localArticles()

    // Counts one article against the daily limit of the exam lock; false
    // when the user may open no more today (it has said so). Unset: no limit.
    void setDailyLimit(std::function<bool()> countArticle) { m_countArticle = std::move(countArticle); }

    // The Internet list from this web service (it must outlive the dialog).
    void setInternetSource(web::WebService *web);
    // The option buttons' click: 0 the local list, 1 the Internet list.
    void selectList(int index);
    void loadNetList(); // LoadNetList

    // After OK: the chosen article's file name (title + ".txt").
    QString fileName() const { return m_fileName; }
    // After OK on the Internet list: what the download needs.
    std::optional<web::InternetChoice> internetChoice() const { return m_internetChoice; }
    // The list the user selected last: 0 local, 1 Internet.
    int articleSource() const { return m_source; }

    void okClicked(); // cmdOK's click, and a double click on the list

  protected:
    void done(int result) override;

  private:
    QStackedWidget *m_lists = nullptr;
    std::unique_ptr<web::NetList> m_netList;
    std::optional<web::InternetChoice> m_internetChoice;
    desktop::Prompts &m_prompts;
    std::function<bool()> m_countArticle;
    QString m_fileName;
    int m_source = 0;
};
