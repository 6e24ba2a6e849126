/*
 * Connects each editor row to a Qt widget. makeBinder() creates the widget for the row's kind and
 * wraps it in a binder that passes user actions to ControlActions by row name and redraws the
 * widget from a ControlView in show(). show() blocks the widget's signals, so displaying the
 * model's state is not reported back as a user action. Edits are checked by asking the EditorModel
 * about the whole new text, and keys the window handles are passed on to its shortcuts.
 */
#include "Binders.h"

#include "dialogs/FigureLabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QValidator>

namespace tarnholm {

// True means an edit lets the key go to the window's shortcuts; EditBinder acts on this by
// ignoring the key's ShortcutOverride.
bool keyBelongsToWindow(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Editing keys stay with the edit: copy, cut, paste, undo.
        switch (qtKey) {
        case Qt::Key_C:
        case Qt::Key_X:
        case Qt::Key_V:
        case Qt::Key_Z:
        case Qt::Key_Insert:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            return !(modifiers & (Qt::AltModifier | Qt::MetaModifier));
        default:
            return true;
        }
    }
    // Without Ctrl, Alt or Meta, only Page Up, Page Down, Escape and F1–F35 go to the window;
    // every other key stays with the edit.
    switch (qtKey) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        return true;
    default:
        return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35;
    }
}

namespace {

// The whole-text check of the editor model: every character passes the control's key filter
// and the text keeps to its maximum length. Typing, paste, Delete and a replaced selection all end
// in a whole text, so the line edit's own editing works and the filter exists only in the model.
class ModelValidator : public QValidator {
public:
    ModelValidator(const EditorModel& model, std::string control, QObject* parent)
        : QValidator(parent), m_model(model), m_control(std::move(control)) {}
    // The cursor position is not used. A rejected text is Invalid, never Intermediate, so the line
    // edit refuses the change outright.
    State validate(QString& input, int&) const override {
        return m_model.acceptsText(m_control, input.toStdString()) ? Acceptable : Invalid;
    }

private:
    // Held by reference, so the model must outlive the validator, which the edit owns.
    const EditorModel& m_model;
    std::string m_control;
};

// An edit: the validator admits a text, the model stores it; Enter runs the rule. Keys the window
// wants (function keys, page keys, menu shortcuts) pass by.
class EditBinder : public Binder {
public:
    EditBinder(const FieldRow& row, QLineEdit* edit, const EditorModel& model,
               ControlActions& actions)
        : Binder(row, edit), m_edit(edit), m_actions(actions) {
        edit->setReadOnly(row.readOnly);
        edit->setDragEnabled(false);
        edit->setAcceptDrops(false);
        if (row.filter == KeyFilter::Password)
            edit->setEchoMode(QLineEdit::Password);
        // The validator is parented to the edit, which deletes it.
        edit->setValidator(new ModelValidator(model, row.name, edit));
        // textEdited is emitted only for user edits, not for setText(), so the text shown by
        // show() is not sent back to the model.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_actions.textEdited(m_row.name, text.toStdString());
        });
        // Filters the edit's own events, so shortcuts and Enter are caught before the line edit
        // handles them.
        edit->installEventFilter(this);
    }

    void show(const ControlView& view) override {
        const QSignalBlocker block(m_edit);
        const QString text = QString::fromStdString(view.text);
        // Setting the text only when it changed keeps the cursor and selection where the user left
        // them.
        if (m_edit->text() != text)
            m_edit->setText(text);
        m_edit->setEnabled(view.enabled);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit)
            return false;
        // Ignoring the ShortcutOverride lets Qt offer the key to the window's shortcuts; returning
        // true stops the edit from claiming it.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (keyBelongsToWindow(key->key(), key->modifiers())) {
                event->ignore();
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            // Enter runs the rule whatever the validator thinks of a text the model put there.
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter with Ctrl or Alt goes on to the edit; plain or Shift-Enter is consumed here.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                m_actions.enterPressed(m_row.name);
                return true;
            }
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    ControlActions& m_actions;
};

class CheckBinder : public Binder {
public:
    CheckBinder(const FieldRow& row, QCheckBox* box, ControlActions& actions)
        : Binder(row, box), m_box(box) {
        // Only the row name is passed on; the new check state is not.
        QObject::connect(box, &QCheckBox::clicked, this,
                         [this, &actions] { actions.clicked(m_row.name); });
    }
    void show(const ControlView& view) override {
        const QSignalBlocker block(m_box);
        m_box->setChecked(view.checked);
        m_box->setEnabled(view.enabled);
    }

private:
    QCheckBox* m_box;
};

class RadioBinder : public Binder {
public:
    RadioBinder(const FieldRow& row, QGroupBox* group, const QStringList& items,
                ControlActions& actions)
        : Binder(row, group), m_group(group), m_buttons(new QButtonGroup(group)) {
        auto* layout = new QHBoxLayout(group);
        layout->setContentsMargins(6, 2, 6, 2);
        // One button per row.items, each with its index as id; buttons without a caption show
        // their index. Example: 3 items with captions "A", "B" give A, B, 2.
        for (int i = 0; i < row.items; ++i) {
            auto* b = new QRadioButton(i < items.size() ? items[i] : QString::number(i), group);
            b->setObjectName(QString::fromStdString(row.name) + "_" + QString::number(i));
            m_buttons->addButton(b, i);
            layout->addWidget(b);
        }
        layout->addStretch();
        QObject::connect(m_buttons, &QButtonGroup::idClicked, this,
                         [this, &actions](int id) { actions.itemChosen(m_row.name, id); });
    }
    void show(const ControlView& view) override {
        const QSignalBlocker block(m_buttons);
        // An item with no button, such as -1, clears the group. Exclusivity is turned off for a
        // moment because an exclusive group does not let its checked button be unchecked.
        if (QAbstractButton* b = m_buttons->button(view.item)) {
            b->setChecked(true);
        } else if (QAbstractButton* c = m_buttons->checkedButton()) {
            m_buttons->setExclusive(false);
            c->setChecked(false);
            m_buttons->setExclusive(true);
        }
        m_group->setEnabled(view.enabled);
    }
    // Focus goes to the checked button, or to the first button when none is checked.
    QWidget* focusWidget() const override {
        if (QAbstractButton* b = m_buttons->checkedButton())
            return b;
        return m_buttons->button(0);
    }

private:
    QGroupBox* m_group;
    QButtonGroup* m_buttons;
};

class ButtonBinder : public Binder {
public:
    ButtonBinder(const FieldRow& row, QPushButton* button, ControlActions& actions)
        : Binder(row, button), m_button(button) {
        // Not auto-default, so pressing Enter in a dialog does not press this button.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, &actions] { actions.clicked(m_row.name); });
    }
    void show(const ControlView& view) override { m_button->setEnabled(view.enabled); }

private:
    QPushButton* m_button;
};

class LabelBinder : public Binder {
public:
    LabelBinder(const FieldRow& row, QLabel* label) : Binder(row, label), m_label(label) {}
    void show(const ControlView& view) override {
        m_label->setText(QString::fromStdString(view.text));
        m_label->setEnabled(view.enabled);
    }

private:
    QLabel* m_label;
};

} // namespace

// captions[0] is the control's caption, and for radio rows the rest name the buttons. Each widget
// is created with parent, so Qt owns it and the binder only points to it.
std::unique_ptr<Binder> makeBinder(const FieldRow& row, const QStringList& captions,
                                   const EditorModel& model, ControlActions& actions,
                                   QWidget* parent) {
    const QString name = QString::fromStdString(row.name);
    const QString caption = captions.value(0);
    std::unique_ptr<Binder> binder;
    switch (row.kind) {
    case ControlKind::Edit:
        binder = std::make_unique<EditBinder>(row, new QLineEdit(parent), model, actions);
        break;
    case ControlKind::Check:
        binder = std::make_unique<CheckBinder>(row, new QCheckBox(caption, parent), actions);
        break;
    case ControlKind::Radio:
        binder = std::make_unique<RadioBinder>(row, new QGroupBox(caption, parent), captions.mid(1),
                                               actions);
        break;
    case ControlKind::Button:
        binder = std::make_unique<ButtonBinder>(row, new QPushButton(caption, parent), actions);
        break;
    case ControlKind::Label:
        binder = std::make_unique<LabelBinder>(row, new FigureLabel(parent));
        break;
    }
    // Every widget takes the row's name as its object name.
    binder->widget()->setObjectName(name);
    return binder;
}

} // namespace tarnholm
