#include "TFormEditor.h"

#include "FigureLabel.h"
#include "TFormHelp.h"
#include "editor/HelpTopics.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComplex>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

using namespace tarnholm;

namespace {

// The model's whole-text check of an edit, so paste, Delete and the cursor behave as in any line
// edit while the filter exists once.
class SetFieldValidator : public QValidator {
public:
    SetFieldValidator(std::string control, QObject* parent)
        : QValidator(parent), m_control(std::move(control)) {}
    State validate(QString& input, int&) const override {
        return SetEditorModel::acceptsText(m_control, input.toStdString()) ? Acceptable : Invalid;
    }

private:
    std::string m_control;
};

// Group boxes whose content sits right under the title. The dialog keeps the original's client
// area, 560 x 494; at this platform's font its sixteen rows of titled groups fit only so.
class CompactGroupStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        QRect r = QProxyStyle::subControlRect(control, option, part, widget);
        if (control == CC_GroupBox && part == SC_GroupBoxContents) {
            r.setTop(option->rect.top() + option->fontMetrics.height() + 2);
            r.setBottom(option->rect.bottom() - 2);
        }
        return r;
    }
    // As wide as the title needs (the title is drawn at the frame's left edge).
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_GroupBox)
            return size + QSize(6, 0);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

QStyle* compactGroupStyle(QObject* owner) {
    auto* style = new CompactGroupStyle;
    style->setParent(owner);
    return style;
}

QGroupBox* smallGroup(const QString& title, QWidget* content, QStyle* style, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setStyle(style);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(content);
    return group;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TFormEditor::TFormEditor(SetEditorModel& model, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_model(model), m_prompter(prompter) {
    setObjectName("FormEditor");
    setWindowTitle("Set");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    buildControls();

    // The hidden menu: F10 returns, F1 opens the help.
    auto* ret = new QAction("&Return", this);
    ret->setObjectName("Return1");
    ret->setShortcut(Qt::Key_F10);
    connect(ret, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    addAction(ret);
    auto* help = new QAction("Help", this);
    help->setObjectName("Help2");
    help->setShortcut(Qt::Key_F1);
    connect(help, &QAction::triggered, this, &TFormEditor::showHelp);
    addAction(help);

    // The original client size; only a larger font than the platform's usual one makes it grow.
    const QSize client = layout()->totalMinimumSize().expandedTo(QSize(560, 494));
    setFixedSize(client);
}

void TFormEditor::buildControls() {
    for (const SetFieldRow& r : setFieldTable()) {
        QWidget* w = nullptr;
        switch (r.kind) {
        case SetControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setMaxLength(r.maxLength);
            edit->setValidator(new SetFieldValidator(r.name, edit));
            const std::string name = r.name;
            connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                m_model.setText(name, text.toStdString());
            });
            connect(edit, &QLineEdit::returnPressed, this, [this, name, edit] {
                if (!m_model.isOpen())
                    return;
                m_model.setText(name, edit->text().toStdString());
                afterRule(m_model.pressEnter(name), edit);
            });
            w = edit;
            break;
        }
        case SetControlKind::Check: {
            auto* box = new QCheckBox(this);
            const std::string name = r.name;
            connect(box, &QCheckBox::clicked, this, [this, name] {
                m_model.click(name);
                sync();
            });
            w = box;
            break;
        }
        case SetControlKind::List: {
            auto* list = new QComboBox(this);
            for (const std::string& item : SetEditorModel::items(r.name))
                list->addItem(qs(item));
            const std::string name = r.name;
            connect(list, &QComboBox::activated, this, [this, name](int index) {
                m_model.selectItem(name, index);
                sync();
            });
            w = list;
            break;
        }
        case SetControlKind::Label:
            w = new FigureLabel(this);
            break;
        case SetControlKind::Button: {
            auto* button = new QPushButton(qs(m_model.text(r.name)), this);
            button->setAutoDefault(false);
            w = button;
            break;
        }
        case SetControlKind::Group:
            w = new QGroupBox(qs(m_model.text(r.name)), this);
            break;
        }
        w->setObjectName(qs(r.name));
        m_controls[r.name] = w;
        if (r.kind != SetControlKind::Label && r.kind != SetControlKind::Group)
            watch(w);
    }
    connect(static_cast<QPushButton*>(control("btnExit")), &QPushButton::clicked, this,
            [this] { done(QDialog::Accepted); });
    connect(static_cast<QPushButton*>(control("btnHelp")), &QPushButton::clicked, this,
            &TFormEditor::showHelp);

    // Layout: the flash settings on top, the sixteen IDs in two columns, the hint line, and the
    // voice segment beside the two buttons at the bottom (beside the flash settings, where the
    // original has it, it would not fit the client area at this platform's font).
    QStyle* compact = compactGroupStyle(this);
    auto* flash = new QGroupBox("Post Alert LED Flash Settings", this);
    flash->setStyle(compact);
    auto* flashRow = new QHBoxLayout(flash);
    flashRow->setContentsMargins(4, 0, 4, 2);
    flashRow->setSpacing(4);
    flashRow->addWidget(smallGroup("Time-5ms", control("edtSetTime"), compact, flash), 1);
    flashRow->addWidget(smallGroup("LED1 Cadence", control("edtSetLED1Cadence"), compact, flash),
                        3);
    flashRow->addWidget(smallGroup("LED2 Cadence", control("edtSetLED2Cadence"), compact, flash),
                        3);
    flashRow->addWidget(smallGroup("Repeat cnt", control("edtSetRepeat"), compact, flash), 1);
    flashRow->addWidget(smallGroup("Flash time", control("lblSetAlerttime"), compact, flash), 1);
    for (auto [name, digits] : {std::pair{"edtSetTime", 2}, std::pair{"edtSetLED1Cadence", 16},
                                std::pair{"edtSetLED2Cadence", 16}, std::pair{"edtSetRepeat", 2}}) {
        auto* edit = static_cast<QLineEdit*>(control(name));
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits, '0')) + 14);
    }
    // The widest flash time; its leading blanks hang left of the label.
    control("lblSetAlerttime")
        ->setMinimumWidth(
            control("lblSetAlerttime")->fontMetrics().horizontalAdvance("784.08 Sec."));

    auto* voice = static_cast<QGroupBox*>(control("gpbSetVoiceSegment"));
    voice->setStyle(compact);
    auto* voiceLayout = new QVBoxLayout(voice);
    voiceLayout->setContentsMargins(4, 0, 4, 2);
    voiceLayout->addWidget(control("cboSetVoiceSegment"));

    auto* ids = static_cast<QGroupBox*>(control("gpbExtendID"));
    ids->setStyle(compact);
    auto* grid = new QGridLayout(ids);
    grid->setContentsMargins(4, 0, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    for (int id = 0; id < 16; ++id) {
        const int row = id % 8;
        const int col = (id / 8) * 4;
        const QString digit = QString::number(id, 16).toUpper();
        grid->addWidget(control(extendIdLabelName(id)), row, col);
        grid->addWidget(
            smallGroup("Extend ID" + digit, control(extendIdCheckName(id)), compact, ids), row,
            col + 1);
        grid->addWidget(
            smallGroup("Extend ID function", control(extendIdListName(id)), compact, ids), row,
            col + 2);
    }
    // The lists take the room left; a gap between the two columns.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(6, 1);
    grid->setColumnMinimumWidth(3, 12);

    // The hint line has room for two lines: the cadences' hints are wider than the dialog.
    auto* hint = static_cast<QLabel*>(control("lblSetHelp"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint->setFixedHeight(2 * hint->fontMetrics().lineSpacing());

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(voice);
    bottom->addStretch(1);
    bottom->addWidget(control("btnHelp"), 0, Qt::AlignBottom);
    bottom->addWidget(control("btnExit"), 0, Qt::AlignBottom);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 4, 6, 6);
    main->setSpacing(3);
    main->addWidget(flash);
    main->addWidget(ids, 1);
    // With the ID group hidden the room left stays below the flash settings, not inside them.
    main->addStretch(0);
    main->addWidget(hint);
    main->addLayout(bottom);
}

QWidget* TFormEditor::control(const std::string& name) const {
    const auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

void TFormEditor::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

void TFormEditor::load(int code, bool extendIdVisible, bool voiceSegmentVisible,
                       bool ledFlashStayOn) {
    m_returningTo = nullptr;
    m_model.open(code, extendIdVisible, voiceSegmentVisible, ledFlashStayOn);
    sync();
}

void TFormEditor::openSet(int code, bool extendIdVisible, bool voiceSegmentVisible,
                          bool ledFlashStayOn) {
    load(code, extendIdVisible, voiceSegmentVisible, ledFlashStayOn);
    exec();
}

void TFormEditor::setLedFlashStayOn(bool on) {
    m_model.setLedFlashStayOn(on);
    sync();
}

void TFormEditor::setHelpWindow(TFormHelp* help) {
    QPointer<TFormHelp> window(help);
    m_helpPresenter = [this, window](const std::string& text) {
        if (window)
            window->showText(text, this);
    };
}

void TFormEditor::setHelpPresenter(std::function<void(const std::string&)> presenter) {
    m_helpPresenter = std::move(presenter);
}

void TFormEditor::showHelp() {
    if (m_helpPresenter)
        m_helpPresenter(setDialogHelpText());
}

void TFormEditor::showEvent(QShowEvent* event) {
    // Centred on the screen alike at every opening: the client area is placed, since the frame a
    // window manager adds is not known before the first opening (placing the frame would put a
    // later opening a title bar lower than the first).
    if (QScreen* screen = this->screen()) {
        const QRect s = screen->geometry();
        setGeometry(
            QRect(QPoint(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2),
                  size()));
    }
    setWindowTitle(qs(m_model.caption()));
    QDialog::showEvent(event);
    auto* time = static_cast<QLineEdit*>(control("edtSetTime"));
    time->setFocus(Qt::OtherFocusReason);
    time->selectAll();
}

void TFormEditor::sync() {
    setWindowTitle(qs(m_model.caption()));
    for (const SetFieldRow& r : setFieldTable()) {
        QWidget* w = control(r.name);
        const SetControlView& v = m_model.view(r.name);
        const QSignalBlocker block(w);
        switch (r.kind) {
        case SetControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(w);
            if (edit->text() != qs(v.text))
                edit->setText(qs(v.text));
            edit->setEnabled(v.enabled);
            break;
        }
        case SetControlKind::Check:
            static_cast<QCheckBox*>(w)->setText(qs(v.text));
            static_cast<QCheckBox*>(w)->setChecked(v.checked);
            w->setEnabled(v.enabled);
            break;
        case SetControlKind::List:
            static_cast<QComboBox*>(w)->setCurrentIndex(v.item);
            w->setEnabled(v.enabled);
            break;
        case SetControlKind::Label:
            static_cast<QLabel*>(w)->setText(qs(v.text));
            break;
        case SetControlKind::Group:
            w->setHidden(!v.visible);
            break;
        case SetControlKind::Button:
            break;
        }
    }
}

void TFormEditor::showBoxes() {
    for (const MessageBox& box : m_model.takeBoxes())
        m_prompter.show(box);
}

void TFormEditor::afterRule(const SetFieldOutcome& outcome, QLineEdit* edit) {
    sync();
    showBoxes();
    if (outcome.focusBack && isVisible()) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

bool TFormEditor::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) ||
        !m_model.isOpen())
        return QDialog::eventFilter(watched, event);
    const std::string name = w->objectName().toStdString();
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (event->type() == QEvent::FocusIn) {
        if (!m_returningTo || m_returningTo == w) {
            m_model.enter(name);
            sync();
        }
        return QDialog::eventFilter(watched, event);
    }
    // A box or another window taking the focus is no move of the user's.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_returningTo)
        return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit)
        return QDialog::eventFilter(watched, event);
    m_model.setText(name, edit->text().toStdString());
    const SetFieldOutcome outcome = m_model.leave(name);
    sync();
    if (outcome.boxes.empty() && !outcome.focusBack)
        return QDialog::eventFilter(watched, event);
    // Boxes and the focus wait until this focus change has finished.
    if (outcome.focusBack)
        m_returningTo = edit;
    QPointer<QLineEdit> target(edit);
    QTimer::singleShot(0, this, [this, target, back = outcome.focusBack] {
        showBoxes();
        if (back && target && isVisible()) {
            target->setFocus(Qt::OtherFocusReason);
            target->selectAll();
        }
        m_returningTo = nullptr;
    });
    return QDialog::eventFilter(watched, event);
}

void TFormEditor::keyPressEvent(QKeyEvent* event) {
    // No OK and no Cancel: Enter belongs to the edits, Escape does not close the dialog.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFormEditor::done(int result) {
    if (m_model.isOpen()) {
        // Boxes of a focus change not shown yet come first, then the last-field validation.
        showBoxes();
        m_returningTo = nullptr;
        m_model.close();
        sync();
        showBoxes();
    }
    QDialog::done(result);
}
