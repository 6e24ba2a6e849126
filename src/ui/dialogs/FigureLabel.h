#pragma once
// A label for the alert and flash times. Their texts keep the leading blanks that lined the
// figures up in the original's font ("    4.00 Sec."); the label's text holds them as they are,
// but on the screen they hang left of the label, so the figures start where the label's column
// starts instead of a few blanks later. A text without leading blanks shows as in any label.

#include <QLabel>

class FigureLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of the text's leading blanks.
    int hang() const;
};
