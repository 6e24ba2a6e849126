/*
 * Connects MainHelp to Qt: the button's focus changes and the timer's ticks go in, and the texts
 * it answers go out to a presenter or the help window. After each input, mirrorTimer starts or
 * stops the QTimer so that it runs just while MainHelp reports its timer running. The three focus
 * codes are held by reference, so each press reads their values at that moment.
 */
#include "MainHelpDriver.h"

#include "TFormHelp.h"

#include <QAbstractButton>
#include <QFocusEvent>

using namespace tarnholm;

MainHelpDriver::MainHelpDriver(QWidget* window, QAbstractButton* btnF1Help, TFormHelp* help,
                               int& currentField1, int& currentField2, int& currentCommand,
                               std::function<int()> activePage, QObject* parent)
    : QObject(parent), m_window(window), m_helpWindow(help), m_field1(currentField1),
      m_field2(currentField2), m_command(currentCommand), m_activePage(std::move(activePage)) {
    m_timer.setObjectName("tmrTime");
    m_timer.setInterval(MainHelp::kTimerIntervalMs);
    // mirrorTimer follows each tick so the QTimer stops once the tick leaves MainHelp's timer not
    // running.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_help.timerTick();
        mirrorTimer();
    });
    // Without a button, only the F1 key drives the help.
    if (btnF1Help) {
        btnF1Help->installEventFilter(this);
        connect(btnF1Help, &QAbstractButton::clicked, this, &MainHelpDriver::helpButton);
    }
}

void MainHelpDriver::setPresenter(std::function<void(const std::string&)> presenter) {
    m_presenter = std::move(presenter);
}

void MainHelpDriver::mirrorTimer() {
    if (m_help.timerRunning() && !m_timer.isActive())
        m_timer.start();
    else if (!m_help.timerRunning() && m_timer.isActive())
        m_timer.stop();
}

bool MainHelpDriver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The window losing or regaining the activation (a box, the help window itself) does not
        // move the focus off the button.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                m_help.buttonFocusIn();
            else
                m_help.buttonFocusOut();
            mirrorTimer();
        }
    }
    // The event is never swallowed; it always continues to the button.
    return QObject::eventFilter(watched, event);
}

void MainHelpDriver::helpKey() {
    press(HelpTrigger::Key);
}

void MainHelpDriver::helpButton() {
    press(HelpTrigger::Button);
}

void MainHelpDriver::press(HelpTrigger trigger) {
    const HelpAnswer answer =
        m_help.press(trigger, m_field1, m_field2, m_command, m_activePage ? m_activePage() : 0);
    mirrorTimer();
    if (!answer.show)
        return;
    // A presenter, when set, replaces the help window; with neither, the answer is dropped.
    if (m_presenter)
        m_presenter(answer.text);
    else if (m_helpWindow)
        m_helpWindow->showText(answer.text, m_window);
}
