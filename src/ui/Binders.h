#pragma once
// One binder per control kind ties a widget to its row of the field table: it shows what the
// editor model says the control shows, and hands the user's keys, clicks and item choices to the
// window, which forwards them to the model. No binder holds a filter or a rule.

#include "editor/EditorModel.h"
#include "editor/FieldTable.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QWidget;
class QLineEdit;
class QCheckBox;
class QGroupBox;
class QButtonGroup;
class QPushButton;
class QLabel;

namespace tarnholm {

// What the window does with the user's actions on a bound control.
class ControlActions {
public:
    virtual ~ControlActions() = default;
    // The user changed an edit's text (typing, paste, Delete, cut); the validator has let it in.
    virtual void textEdited(const std::string& control, const std::string& text) = 0;
    // Enter in an edit.
    virtual void enterPressed(const std::string& control) = 0;
    virtual void clicked(const std::string& control) = 0;
    virtual void itemChosen(const std::string& control, int item) = 0;
};

class Binder : public QObject {
public:
    Binder(const FieldRow& row, QWidget* widget) : m_row(row), m_widget(widget) {}
    const FieldRow& row() const { return m_row; }
    QWidget* widget() const { return m_widget; }
    // Mirrors the model's view of the control (signals blocked).
    virtual void show(const ControlView& view) = 0;
    // The widget that takes the focus for the control.
    virtual QWidget* focusWidget() const { return m_widget; }

protected:
    const FieldRow& m_row;
    QWidget* m_widget;
};

// Makes the widget of a row and its binder; the widget's object name is the row's name.
// captions: the check box or button caption, or the radio group's title followed by its items.
// Edits check their whole text with the model's acceptsText.
std::unique_ptr<Binder> makeBinder(const FieldRow& row, const QStringList& captions,
                                   const EditorModel& model, ControlActions& actions,
                                   QWidget* parent);

// Whether an edit leaves a key to the window's shortcuts (function keys, Page Up/Down, Escape and
// Ctrl/Alt combinations such as the menus' Ctrl+A and Ctrl+S) instead of taking it itself.
bool keyBelongsToWindow(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace tarnholm
