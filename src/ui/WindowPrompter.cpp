/*
 * Turns a MessageBox request into a modal QMessageBox and the pressed button back into an Answer.
 * Two local mappings translate the box's icon and default answer into Qt's enums. show picks the
 * owner, sets the button set and its Escape button, runs the box and maps the result back.
 */
#include "WindowPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace tarnholm {

namespace {

// BoxIcon::None, and any value outside the listed ones, gives NoIcon.
QMessageBox::Icon iconOf(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton buttonOf(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

Answer WindowPrompter::show(const MessageBox& box) {
    // The active window comes first, so a box raised while a dialog is open sits over that dialog;
    // m_owner is used only when no window is active.
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : m_owner;
    QMessageBox mb(iconOf(box.icon), QString::fromStdString(box.caption),
                   QString::fromStdString(box.text), QMessageBox::NoButton, owner);
    // Escape gives the cautious answer of each set: Cancel for Retry/Cancel and No for Yes/No.
    switch (box.buttons) {
    case BoxButtons::Ok:
        mb.setStandardButtons(QMessageBox::Ok);
        mb.setEscapeButton(QMessageBox::Ok);
        break;
    case BoxButtons::RetryCancel:
        mb.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        mb.setEscapeButton(QMessageBox::Cancel);
        break;
    case BoxButtons::YesNo:
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        mb.setEscapeButton(QMessageBox::No);
        break;
    }
    mb.setDefaultButton(buttonOf(box.defaultAnswer));
    switch (mb.exec()) {
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Ok, and any result not listed here, reads as Ok.
    default:
        return Answer::Ok;
    }
}

} // namespace tarnholm
