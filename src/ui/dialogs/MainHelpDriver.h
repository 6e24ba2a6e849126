#pragma once
// The main window's side of the context help: tmrTime, the focus of "F1 Help", and the help
// window. The choice of the text is MainHelp's; this only feeds it the button's focus changes and
// the timer's ticks and shows what it answers.

#include "editor/HelpTopics.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QAbstractButton;
class TFormHelp;

class MainHelpDriver : public QObject {
    Q_OBJECT
public:
    // The three focus codes live in the editor's state (CurrentField1, CurrentField2,
    // CurrentCommand); activePage tells which page of the main page control is shown. The help
    // window is centred on window.
    MainHelpDriver(QWidget* window, QAbstractButton* btnF1Help, TFormHelp* help, int& currentField1,
                   int& currentField2, int& currentCommand, std::function<int()> activePage,
                   QObject* parent = nullptr);

    // Where the text goes; by default the help window. Tests give a recorder.
    void setPresenter(std::function<void(const std::string& text)> presenter);

    const tarnholm::MainHelp& state() const { return m_help; }
    const QTimer& tmrTime() const { return m_timer; }

public slots:
    // F1 anywhere in the main window (its hidden Help menu item).
    void helpKey();
    // A click on "F1 Help".
    void helpButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(tarnholm::HelpTrigger trigger);
    void mirrorTimer();

    QWidget* m_window;
    TFormHelp* m_helpWindow;
    int& m_field1;
    int& m_field2;
    int& m_command;
    std::function<int()> m_activePage;
    std::function<void(const std::string&)> m_presenter;
    tarnholm::MainHelp m_help;
    QTimer m_timer; // tmrTime
};
