#pragma once
// The help window: a read-only text in a fixed-pitch font, shown modally, centred on the window
// that asked for it, and emptied again when it closes. Which text to show is decided elsewhere
// (MainHelp for the main window, the Set dialog's one topic).

#include <QDialog>

#include <string>

class QLabel;
class QTextEdit;

class TFormHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFormHelp(QWidget* parent = nullptr);

    // Fills the window with the text, shows it modally centred on centreOn (the parent when
    // null), and empties it once it is closed (Escape or the close box).
    void showText(const std::string& text, QWidget* centreOn = nullptr);
    // The text the window holds; empty between two uses.
    QString text() const;

    // Centres the window on another one (or on its screen when there is none).
    void centreOn(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextEdit* m_richEditHelp;
    QLabel* m_lblHelp;
};
