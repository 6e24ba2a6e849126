#pragma once
// The Set dialog: LED flash settings, voice segment and the sixteen extended IDs of one code. A
// thin window over SetEditorModel: the widgets carry the model's control names, the edits check
// their text with the model's whole-text check, and every user action is forwarded to the model,
// after which the widgets show what the model says. The model's message boxes go to the Prompter,
// after a focus change has finished.

#include "codeplug/Prompter.h"
#include "editor/SetEditorModel.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QLineEdit;
class TFormHelp;

class TFormEditor : public QDialog {
    Q_OBJECT
public:
    TFormEditor(tarnholm::SetEditorModel& model, tarnholm::Prompter& prompter,
                QWidget* parent = nullptr);

    // A Set button of the main window: fills the dialog for code 0..5 (A..F) and shows it
    // modally; returns once it is closed (F10, "F10 Exit" or the close box), when the last field
    // entered has been validated once more.
    void openSet(int code, bool extendIdVisible, bool voiceSegmentVisible, bool ledFlashStayOn);
    // The filling step of openSet alone, without showing the dialog.
    void load(int code, bool extendIdVisible, bool voiceSegmentVisible, bool ledFlashStayOn);
    // The main window's "LED Flash stay on" box changed.
    void setLedFlashStayOn(bool on);

    // Where F1 and "F1 Help" send the dialog's help text. By default nothing is shown until a
    // help window or a presenter is given.
    void setHelpWindow(TFormHelp* help);
    void setHelpPresenter(std::function<void(const std::string& text)> presenter);
    void showHelp();

    tarnholm::SetEditorModel& model() { return m_model; }

    // Every way of closing ends here: the last-field validation runs first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void watch(QWidget* widget);
    void sync();
    void showBoxes();
    void afterRule(const tarnholm::SetFieldOutcome& outcome, QLineEdit* edit);
    QWidget* control(const std::string& name) const;

    tarnholm::SetEditorModel& m_model;
    tarnholm::Prompter& m_prompter;
    std::function<void(const std::string&)> m_helpPresenter;
    std::map<std::string, QWidget*> m_controls;
    // Set while a rejected entry is waiting to get its focus back: focus changes in between are
    // not the user's.
    QWidget* m_returningTo = nullptr;
};
