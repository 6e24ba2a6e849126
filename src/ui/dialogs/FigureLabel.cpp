/*
 * Draws a label's text shifted left by the width of its leading blanks, and shrinks both size
 * hints by that same width.
 */
#include "FigureLabel.h"

#include <QPainter>
#include <QStyle>

int FigureLabel::hang() const {
    const QString t = text();
    qsizetype blanks = 0;
    while (blanks < t.size() && t.at(blanks) == QLatin1Char(' '))
        ++blanks;
    return fontMetrics().horizontalAdvance(t.left(blanks));
}

QSize FigureLabel::sizeHint() const {
    return QLabel::sizeHint() - QSize(hang(), 0);
}

QSize FigureLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() - QSize(hang(), 0);
}

void FigureLabel::paintEvent(QPaintEvent* event) {
    const int h = hang();
    if (h == 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The contents rectangle grows leftwards by the blanks' width: four blanks of 5 px each start
    // the drawn text 20 px left.
    const QRect r = contentsRect().adjusted(-h, 0, 0, 0);
    style()->drawItemText(&painter, r, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), text(), foregroundRole());
}
