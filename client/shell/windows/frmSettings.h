#pragma once
// frmSettings (caption "青禾打字通设置"): five pages over shell::SettingsDialog,
// which holds every value, rule and the keys "确定" writes. The desktop's
// colour dialog, font list and code lists are reached through the adapters
// below; the sound page's preview buttons wait for the sound players.

#include "client/shell/core/settingsdialog.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// QColorDialog, opened over parent.
class DesktopColourDialog : public shell::ColourDialogPort
{
  public:
    explicit DesktopColourDialog(QWidget *parent) : m_parent(parent) {}
    std::optional<quint32> pickColour(quint32 initial) override;

  private:
    QWidget *m_parent;
};

// The fonts the desktop has (QFontDatabase).
class DesktopFonts : public shell::FontPort
{
  public:
    QStringList families() override;
    bool canUse(const QString &family) override;
};

// winpy.db and winwb.db in the program folder.
class CodeListLookup : public shell::CodeLookupPort
{
  public:
    std::optional<QString> pinyin(QChar ch) override;
    std::optional<QString> wubi(QChar ch) override;
};

// The main window's ReadOption and SetOption as a function.
class ReapplyOptions : public shell::OptionsTargetPort
{
  public:
    explicit ReapplyOptions(std::function<void()> reapply) : m_reapply(std::move(reapply)) {}
    void reapplyOptions() override
    {
        if (m_reapply)
            m_reapply();
    }

  private:
    std::function<void()> m_reapply;
};

class frmSettings : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kWidthTwips = 7185;
    static constexpr int kHeightTwips = 4320;

    // target: runs ReadOption and SetOption after "确定" has written the file.
    // colours, fonts: the desktop's when null (tests pass fakes).
    frmSettings(desktop::Prompts &prompts, shell::OptionsTargetPort &target, QWidget *parent = nullptr,
                shell::ColourDialogPort *colours = nullptr, shell::FontPort *fonts = nullptr);
    ~frmSettings() override;

    QTabWidget *const TabStrip1;
    // " 选项 "
    QCheckBox *const chkFileStart;
    QCheckBox *const chkSpace;
    QCheckBox *const chkBackSpace;
    QLabel *const lblInfo;
    // " 颜色 ": swatches and their "..." buttons in SettingsDialog::Swatch order
    std::array<QLabel *, shell::SettingsDialog::kSwatchCount> lblSwatch{};
    std::array<QPushButton *, shell::SettingsDialog::kSwatchCount> cmdSwatch{};
    QLabel *const lblChar1;
    QLabel *const lblChar2;
    QLabel *const lblInitSample;
    QLabel *const lblRightSample;
    QLabel *const lblWrongSample;
    // " 字体 "
    QComboBox *const cmbFont1;
    QComboBox *const cmbFont2;
    QComboBox *const cmbSize;
    // " 声音 "
    std::array<QRadioButton *, 3> optMusic{};
    QComboBox *const cmbMusic;
    QPushButton *const cmdPlay;
    QPushButton *const cmdStop;
    std::array<QRadioButton *, 2> optSound{};
    QComboBox *const cmbRight;
    QComboBox *const cmbWrong;
    QPushButton *const cmdPlayRight;
    QPushButton *const cmdPlayWrong;
    // " 反查 "
    QCheckBox *const chkCheckCode;
    QLineEdit *const txtFind;
    QPushButton *const cmdFind;
    QLabel *const lblFindChar;
    QLabel *const lblFindPY;
    QLabel *const lblFindWB;

    QPushButton *const cmdDefault;
    QPushButton *const cmdOK;

    shell::SettingsDialog &dialog() { return m_dialog; }

    void cmdFindClick();
    void cmdDefaultClick();
    void cmdOKClick();

    void done(int result) override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *buildOptionsPage();
    QWidget *buildColourPage();
    QWidget *buildFontPage();
    QWidget *buildSoundPage();
    QWidget *buildFindPage();
    void showState();
    static shell::SettingsPorts ports(frmSettings *self, shell::OptionsTargetPort &target,
                                      shell::ColourDialogPort *colours, shell::FontPort *fonts);

    desktop::Prompts &m_prompts;
    std::unique_ptr<shell::ColourDialogPort> m_ownColours;
    std::unique_ptr<shell::FontPort> m_ownFonts;
    CodeListLookup m_codes;
    shell::SettingsDialog m_dialog;
    QButtonGroup *m_musicGroup = nullptr;
    QButtonGroup *m_soundGroup = nullptr;
    bool m_syncing = false;
    bool m_closed = false;
};
