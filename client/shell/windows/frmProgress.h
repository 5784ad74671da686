#pragma once
// "我的进步": the user's tests as charts of speed, accuracy and score with a
// moving average, each with its numbers in a table beside it for screen
// readers; the weakest characters as a grid coloured by error rate; the best
// and the latest test. The figures are progress::ProgressModel's.

#include "client/shell/core/progress.h"
#include "common/clock.h"
#include "common/prompts.h"

#include <QDialog>

#include <array>

class QChartView;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace shell
{
class UserStore;
}

class frmProgress : public QDialog
{
    Q_OBJECT
  public:
    // fontScale: 1 at the normal font, larger for the large font setting.
    frmProgress(const QString &user, shell::UserStore &store, desktop::Prompts &prompts,
                desktop::Clock &clock, double fontScale = 1.0, QWidget *parent = nullptr);

    QComboBox *const kindBox;
    QComboBox *const periodBox;
    QLabel *const bestLabel;
    QLabel *const latestLabel;
    QLabel *const emptyLabel;
    QTabWidget *const tabs;
    std::array<QChartView *, progress::kMeasures> charts{};
    std::array<QTableWidget *, progress::kMeasures> tables{};
    QWidget *const weakGrid;
    QTableWidget *const weakTable;
    QPushButton *const practiceButton;
    QPushButton *const exportButton;
    QPushButton *const closeButton;

    const progress::ProgressModel &model() const { return m_model; }
    // Large enough for the large font setting; the window manager's frame on top.
    static constexpr double kLargeFontScale = 1.4;

  signals:
    // "练习这些错字": the window closes and the practice window takes over.
    void practiceRequested();

  private:
    void refill();
    void fillChart(progress::Measure m);
    void fillWeak();

    QString m_user;
    desktop::Prompts &m_prompts;
    desktop::Clock &m_clock;
    double m_fontScale;
    progress::ProgressModel m_model;
    QGridLayout *m_weakLayout = nullptr;
};
