#include "Binders.h"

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

namespace tarnholm {

int modelKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Backspace:
        return '\b';
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        return 0;
    default:
        break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return 0;
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
        return text[0].toLatin1();
    return -1;
}

namespace {

// An edit: every key goes to the model, which filters it and keeps the text; the widget shows the
// model's text. Keys the window wants (Tab, function keys, shortcuts) pass by.
class EditBinder : public Binder {
public:
    EditBinder(const FieldRow& row, QLineEdit* edit, ControlActions& actions)
        : Binder(row, edit), m_edit(edit), m_actions(actions) {
        edit->setReadOnly(row.readOnly);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setDragEnabled(false);
        edit->setAcceptDrops(false);
        if (row.filter == KeyFilter::Password)
            edit->setEchoMode(QLineEdit::Password);
        edit->installEventFilter(this);
    }

    void show(const ControlView& view) override {
        const QSignalBlocker block(m_edit);
        const QString text = QString::fromStdString(view.text);
        if (m_edit->text() != text)
            m_edit->setText(text);
        m_edit->setEnabled(view.enabled);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Leave Ctrl/Alt combinations and function keys to the window's shortcuts.
            auto* key = static_cast<QKeyEvent*>(event);
            if (modelKeyOf(key->key(), key->modifiers(), key->text()) == 0) {
                event->ignore();
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = modelKeyOf(key->key(), key->modifiers(), key->text());
        if (k == 0)
            return false;
        if (k > 0)
            m_actions.keyTyped(m_row.name, char(k));
        return true;
    }

private:
    QLineEdit* m_edit;
    ControlActions& m_actions;
};

class CheckBinder : public Binder {
public:
    CheckBinder(const FieldRow& row, QCheckBox* box, ControlActions& actions)
        : Binder(row, box), m_box(box) {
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
        if (QAbstractButton* b = m_buttons->button(view.item)) {
            b->setChecked(true);
        } else if (QAbstractButton* c = m_buttons->checkedButton()) {
            m_buttons->setExclusive(false);
            c->setChecked(false);
            m_buttons->setExclusive(true);
        }
        m_group->setEnabled(view.enabled);
    }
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

std::unique_ptr<Binder> makeBinder(const FieldRow& row, const QStringList& captions,
                                   ControlActions& actions, QWidget* parent) {
    const QString name = QString::fromStdString(row.name);
    const QString caption = captions.value(0);
    std::unique_ptr<Binder> binder;
    switch (row.kind) {
    case ControlKind::Edit:
        binder = std::make_unique<EditBinder>(row, new QLineEdit(parent), actions);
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
        binder = std::make_unique<LabelBinder>(row, new QLabel(parent));
        break;
    }
    binder->widget()->setObjectName(name);
    return binder;
}

} // namespace tarnholm
