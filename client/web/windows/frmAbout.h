#pragma once
// The about window: the program's version and the about page, the web
// service's when online, else the one in the program folder.

#include <QDialog>

class QLabel;
class QPushButton;
class QWebEngineView;

class frmAbout : public QDialog
{
    Q_OBJECT
  public:
    // pageUrl: what webAbout shows; parent: the main window, whose icon it takes.
    explicit frmAbout(const QString &pageUrl, QWidget *parent = nullptr);

    QLabel *const versionLabel; // lblVersion
    QWebEngineView *const webAbout;
    QPushButton *const okButton; // cmdOK
};
