#pragma once
// The article chooser, local half: the ".txt" files of the "Files" folder in
// the program folder. The Internet list comes with the web service; its
// option button is there but disabled.

#include "common/prompts.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class frmFile : public QDialog
{
    Q_OBJECT
  public:
    explicit frmFile(desktop::Prompts &prompts, QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("选择文章"); }
    static QString localNote() { return QStringLiteral("本地文章目录是打字通目录下的Files文件夹"); }

    std::array<QRadioButton *, 2> sourceOptions; // 0 "本地文章", 1 "互联网文章"
    QTreeWidget *const articleList;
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

    // After OK: the chosen article's file name (title + ".txt").
    QString fileName() const { return m_fileName; }
    // The list the user selected last: 0 local, 1 Internet.
    int articleSource() const { return m_source; }

    void okClicked(); // cmdOK's click, and a double click on the list

  private:
    desktop::Prompts &m_prompts;
    std::function<bool()> m_countArticle;
    QString m_fileName;
    int m_source = 0;
};
