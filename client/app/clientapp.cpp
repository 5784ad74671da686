#include "client/app/clientapp.h"

#include "client/shell/windows/HelpLauncher.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmRecord.h"
#include "client/shell/windows/frmSettings.h"
#include "client/shell/windows/frmSplash.h"
#include "common/ui/widgetprompts.h"

#include <QDir>

namespace
{

std::unique_ptr<desktop::Prompts> ownPrompts(const ClientApp::Desktop &d)
{
    if (d.prompts)
        return nullptr;
    return std::make_unique<desktop::WidgetPrompts>();
}

} // namespace

ClientApp::ClientApp() : ClientApp(Desktop{}) {}

ClientApp::ClientApp(Desktop desktop)
    : m_ownPrompts(ownPrompts(desktop)), m_prompts(desktop.prompts ? *desktop.prompts : *m_ownPrompts),
      m_startPrompts(m_prompts,
                     [this] {
                         if (m_splash)
                             m_splash->close();
                     }),
      m_clock(desktop.clock ? *desktop.clock : m_systemClock),
      m_inputMethods(desktop.inputMethods ? std::move(desktop.inputMethods) : shell::createInputMethods()),
      m_layouts(*m_inputMethods), m_dailyLimit(m_prompts, m_clock),
      m_records(m_session, m_store, m_prompts, m_clock), m_scores(m_exam),
      m_web({&m_prompts, &m_clock, desktop.online, desktop.launcher, desktop.machine, {}}, m_session, m_store,
            m_records)
{
}

ClientApp::~ClientApp()
{
    // The windows go before the exam client and the stores they use.
    m_window.reset();
    m_login.reset();
}

void ClientApp::start()
{
    m_splash = new frmSplash;
    connect(m_splash, &frmSplash::loginRequested, this, &ClientApp::showLogin);
    m_splash->show();
}

void ClientApp::showLogin()
{
    m_login = std::make_unique<frmLogin>(m_session, m_store, m_lanLogin, m_layouts, m_startPrompts);
    connect(m_login.get(), &frmLogin::localLoggedIn, this, [this] { enterPractice(std::nullopt); });
    connect(m_login.get(), &frmLogin::lanLoggedIn, this, [this](const LanLogin &l) { enterPractice(l); });
    m_login->show();
}

void ClientApp::enterPractice(const std::optional<LanLogin> &candidate)
{
    frmMain &w = openMain();
    if (candidate) {
        w.setLanExam(true, candidate->admission, candidate->name);
    } else {
        m_session.scoreValue = 0.0f;
        w.setLanExam(false);
    }
    w.updateStatusBar();
    if (candidate)
        w.engine().setLoginReply(candidate->greeting, candidate->words);
    w.refresh();
    if (!w.isVisible())
        w.show();
}

frmMain &ClientApp::openMain()
{
    if (!m_window) {
        frmMain::Services services;
        services.prompts = &m_prompts;
        services.records = &m_records;
        services.scores = &m_scores;
        services.inputMethods = m_inputMethods.get();
        services.clock = &m_clock;
        services.web = &m_web.service();
        m_window = std::make_unique<frmMain>(m_session, services);
        m_window->setDailyLimit(&m_dailyLimit);
        wireMain(*m_window);
        m_web.attach(*m_window);
        m_popups.attach(*m_window);
    }
    return *m_window;
}

void ClientApp::wireMain(frmMain &w)
{
    // The exam connection: papers and the goodbye.
    connect(&m_exam, &ExamClient::paperArrived, &w, [&w](const lanmsg::Paper &p) { w.takePaper(p); });
    connect(&m_exam, &ExamClient::paperNotPrepared, &w,
            [&w](const QString &, const lanmsg::PaperWords &words) { w.engine().takePaperWords(words); });
    connect(&m_exam, &ExamClient::paperNotPrepared, &w, [this](const QString &text) {
        m_prompts.message(desktop::Icon::None, QStringLiteral("Zuve"), text);
    });
    connect(&w, &frmMain::paperRequested, this, [this] {
        QString message;
        if (!m_exam.requirePaper(&message))
            m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"), message);
    });
    connect(&w, &frmMain::examGoodbyeDue, this, [this] {
        // Results still waiting for the reconnect are lost with the program:
        // the pupil was told they would be sent, so say they were not.
        const int pending = m_exam.pendingScores();
        QString error;
        if (!m_exam.goodbye(&error)) {
            if (pending > 0)
                m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"),
                                  QStringLiteral("与服务端的连接中断，成绩未能上传到服务端。\r\n暂存的") +
                                      QString::number(pending) +
                                      QStringLiteral("次成绩没有上传，本机的成绩记录已保存。\r\n") + error);
            else
                m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"),
                                  QStringLiteral("与服务端连接已断开。\r\n") + error);
        }
    });

    // The windows behind the menus.
    connect(&w, &frmMain::settingsRequested, this, [this, &w] {
        ReapplyOptions target([&w] {
            w.readOptions();
            w.applyOptions();
        });
        frmSettings dialog(m_prompts, target, &w);
        dialog.exec();
    });
    connect(&w, &frmMain::recordsRequested, this, [this, &w] {
        frmRecord dialog(m_session.currentUser, m_prompts, &w);
        dialog.exec();
    });
    connect(&w, &frmMain::helpRequested, this, [this] {
        // With no browser on the desktop nothing would happen at all: say where the page is.
        if (!HelpLauncher::open())
            m_prompts.message(desktop::Icon::Information, shell::appTitle(),
                              QStringLiteral("没有找到可以打开帮助页的浏览器。帮助页在：\r\n") +
                                  QDir::toNativeSeparators(HelpLauncher::helpUrl().toLocalFile()));
    });
    connect(&w, &frmMain::userManagementRequested, this, &ClientApp::relogin);
}

void ClientApp::relogin()
{
    m_session.relogin = true;
    frmLogin again(m_session, m_store, m_lanLogin, m_layouts, m_prompts, nullptr, m_window.get());
    connect(&again, &frmLogin::localLoggedIn, this, [this] { enterPractice(std::nullopt); });
    connect(&again, &frmLogin::lanLoggedIn, this, [this](const LanLogin &l) { enterPractice(l); });
    again.exec();
}
