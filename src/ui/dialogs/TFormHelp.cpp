#include "TFormHelp.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// "Courier New", 12 pixels high; any fixed-pitch face where that one is missing.
QFont helpFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
    }
    return font;
}

} // namespace

TFormHelp::TFormHelp(QWidget* parent) : QDialog(parent) {
    setObjectName("FormHelp");
    setWindowTitle("Help");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(530, 352);

    m_lblHelp = new QLabel(this);
    m_lblHelp->setObjectName("lblHelp");
    m_lblHelp->setGeometry(8, 0, 513, 16);

    m_richEditHelp = new QTextEdit(this);
    m_richEditHelp->setObjectName("RichEditHelp");
    m_richEditHelp->setGeometry(8, 16, 513, 321);
    m_richEditHelp->setReadOnly(true);
    m_richEditHelp->setAcceptRichText(false);
    m_richEditHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar only for a topic longer than the box; the text on the usual white of a text box
    // (a grey one reads as disabled).
    m_richEditHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_richEditHelp->setFont(helpFont());

    // Hidden menu item: Escape closes the window.
    auto* esc = new QAction("Esc", this);
    esc->setObjectName("Esc2");
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    addAction(esc);
}

QString TFormHelp::text() const {
    return m_richEditHelp->toPlainText();
}

void TFormHelp::showEvent(QShowEvent* event) {
    m_lblHelp->clear();
    m_richEditHelp->setFont(helpFont());
    QDialog::showEvent(event);
}

void TFormHelp::centreOn(QWidget* window) {
    QRect area;
    if (window)
        area = window->frameGeometry();
    else if (QScreen* screen = this->screen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TFormHelp::showText(const std::string& text, QWidget* centreOn) {
    // Plain text: the topics hold "<" and ">" that are no markup.
    m_richEditHelp->setPlainText(QString::fromStdString(text));
    m_richEditHelp->moveCursor(QTextCursor::Start);
    m_richEditHelp->verticalScrollBar()->setValue(0);
    this->centreOn(centreOn ? centreOn : parentWidget());
    exec();
    m_richEditHelp->clear();
}
