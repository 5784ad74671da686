#pragma once
// frmSettings (caption "青禾打字通设置"): five pages over shell::SettingsForm,
// which holds every value, rule and the keys "确定" writes. The desktop's
// colour dialog, font list and code lists are reached through the adapters
// below; the sound page drives the main window's players through its port.

#include "client/shell/core/settingsform.h"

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
    // Installed, or a Windows name with an installed stand-in.
    bool canUse(const QString &family) override;
    // The installed family a stored name is drawn with; empty when none.
    static QString drawingFamily(const QString &stored);
};

// winpy.db and winwb.db in the program folder.
class CodeListLookup : public shell::CodeLookupPort
{
  public:
    std::optional<QString> pinyin(QChar ch) override;
    std::optional<QString> wubi(QChar ch) override;
};

// The main window's readOptions and applyOptions as a function.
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

    // target: runs readOptions and applyOptions after "确定" has written the file.
    // colours, fonts: the desktop's when null (tests pass fakes).
    // sounds: the main window's players; without them nothing can be previewed.
    frmSettings(desktop::Prompts &prompts, shell::OptionsTargetPort &target, QWidget *parent = nullptr,
                shell::ColourDialogPort *colours = nullptr, shell::FontPort *fonts = nullptr,
                shell::SoundPreviewPort *sounds = nullptr);
    ~frmSettings() override;

    QTabWidget *const tabs;
    // " 选项 "
    QCheckBox *const randomStartCheck;
    QCheckBox *const noSpaceCheck;
    QCheckBox *const noBackspaceCheck;
    QLabel *const helpLabel;
    // " 颜色 ": swatches and their "..." buttons in SettingsForm::Swatch order
    std::array<QLabel *, shell::SettingsForm::kSwatchCount> swatches{};
    std::array<QPushButton *, shell::SettingsForm::kSwatchCount> swatchButtons{};
    QLabel *const compareSample;
    QLabel *const inputSample;
    QLabel *const initCellSample;
    QLabel *const rightCellSample;
    QLabel *const wrongCellSample;
    // " 字体 "
    QComboBox *const compareFontCombo;
    QComboBox *const inputFontCombo;
    QComboBox *const sizeCombo;
    // " 声音 "
    std::array<QRadioButton *, 3> musicOptions{};
    QComboBox *const musicCombo;
    QPushButton *const playMusicButton;
    QPushButton *const stopMusicButton;
    std::array<QRadioButton *, 2> soundOptions{};
    QComboBox *const rightSoundCombo;
    QComboBox *const wrongSoundCombo;
    QPushButton *const playRightButton;
    QPushButton *const playWrongButton;
    // " 反查 "
    QCheckBox *const codeLookupCheck;
    QLineEdit *const findBox;
    QPushButton *const findButton;
    QLabel *const foundChar;
    QLabel *const foundPinyin;
    QLabel *const foundWubi;

    QPushButton *const defaultsButton;
    QPushButton *const okButton;

    shell::SettingsForm &form() { return m_form; }

    void findClicked();     // cmdFind's click, and Enter in the look-up box
    void defaultsClicked(); // cmdDefault's click
    void okClicked();       // cmdOK's click

    void done(int result) override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *buildOptionsPage();
    QWidget *buildColourPage();
    QWidget *buildFontPage();
    QWidget *buildSoundPage();
    QWidget *buildFindPage();
    void nameControls();
    void showState();
    void showSoundPage();
    static shell::SettingsPorts ports(frmSettings *self, shell::OptionsTargetPort &target,
                                      shell::ColourDialogPort *colours, shell::FontPort *fonts,
                                      shell::SoundPreviewPort *sounds);

    desktop::Prompts &m_prompts;
    std::unique_ptr<shell::ColourDialogPort> m_ownColours;
    std::unique_ptr<shell::FontPort> m_ownFonts;
    CodeListLookup m_codes;
    shell::SettingsForm m_form;
    QButtonGroup *m_musicGroup = nullptr;
    QButtonGroup *m_soundGroup = nullptr;
    bool m_canPlay = false;
    bool m_syncing = false;
    bool m_closed = false;
};
