#pragma once
// The window's message boxes: a QMessageBox with the box's caption, icon, buttons and default
// button, owned by the active window.

#include "codeplug/Prompter.h"

class QWidget;

namespace tarnholm {

class WindowPrompter : public Prompter {
public:
    explicit WindowPrompter(QWidget* owner) : m_owner(owner) {}
    Answer show(const MessageBox& box) override;

private:
    QWidget* m_owner;
};

} // namespace tarnholm
