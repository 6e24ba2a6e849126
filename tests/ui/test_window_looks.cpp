// Looks that are checked on the widgets and their pixels: column headings, tool button icons
// beside their words, alert times starting at their column.

#include "WindowFixture.h"

#include <QGridLayout>
#include <QImage>
#include <QToolButton>

#include <algorithm>

using namespace tarnholm;
using namespace tarnholm::test;

namespace {

// Columns of an image holding any pixel clearly unlike the background colour.
std::vector<bool> inkedColumns(const QImage& image, QRgb background) {
    std::vector<bool> inked(std::size_t(image.width()), false);
    // Rows 0, 1 and the last two are never examined, so anything drawn only along the top or
    // bottom edge leaves its columns uninked.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 2; y < image.height() - 2; ++y) {
            const QRgb p = image.pixel(x, y);
            // Ink is judged by the summed distance of the red, green and blue channels, with alpha
            // ignored: against a background of 240,240,240, a pixel of 200,220,240 gives 40+20+0 =
            // 60 and is not ink, while 200,210,240 gives 70 and is.
            const int d = std::abs(qRed(p) - qRed(background)) +
                          std::abs(qGreen(p) - qGreen(background)) +
                          std::abs(qBlue(p) - qBlue(background));
            if (d > 60) {
                inked[std::size_t(x)] = true;
                // One inked pixel settles the column, so the rest of it is skipped.
                break;
            }
        }
    return inked;
}

} // namespace

TEST(WindowLooks, TheDAlertColumnIsHeadedDAlert) {
    WindowFixture f;
    f.start();
    auto* grid = qobject_cast<QGridLayout*>(f.w("gpbCodes")->layout());
    ASSERT_NE(grid, nullptr);
    const std::pair<const char*, const char*> columns[] = {
        {"chkDefaultAlert1", "D-Alert"}, {"chkVIB1", "VIB"},           {"chkBEEP1", "BEEP"},
        {"chkVoice1", "Voice"},          {"chkLED1", "LED"},           {"edtTime1", "Time"},
        {"edtCadence1", "Cadence"},      {"edtRepeatcount1", "Repeat"}};
    for (const auto& [control, header] : columns) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        const int index = grid->indexOf(f.w(control));
        ASSERT_GE(index, 0) << control;
        // Only the column is used; the row and both spans are ignored.
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // Row 0 of the grid holds the headings, so the control's column there must be a label with
        // the expected text.
        QLayoutItem* top = grid->itemAtPosition(0, column);
        ASSERT_NE(top, nullptr) << control;
        auto* label = qobject_cast<QLabel*>(top->widget());
        ASSERT_NE(label, nullptr) << control;
        EXPECT_EQ(label->text().toStdString(), header) << control;
    }
}

// Each tool button's icon sits right beside its words, the Load button's blanks notwithstanding.
TEST(WindowLooks, EveryToolButtonsIconSitsBesideItsLabel) {
    WindowFixture f;
    f.start();
    for (const char* name :
         {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5"}) {
        SCOPED_TRACE(name);
        auto* button = qobject_cast<QToolButton*>(f.w(name));
        ASSERT_NE(button, nullptr);
        const QImage image = button->grab().toImage();
        // The background colour is sampled at x 1, halfway down the button.
        const std::vector<bool> inked = inkedColumns(image, image.pixel(1, image.height() / 2));
        const auto first = std::find(inked.begin(), inked.end(), true);
        // The reverse find's base() points one past the last inked column. With no ink at all,
        // first is end() and last is begin(), so the assertion below fails.
        const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
        ASSERT_TRUE(first < last);
        int gap = 0, widest = 0;
        for (auto it = first; it != last; ++it) {
            // gap counts the current run of blank columns and resets on ink: ink at 3, blanks at 4
            // to 15 and ink at 16 make widest 12, which fails the check.
            gap = *it ? 0 : gap + 1;
            widest = std::max(widest, gap);
        }
        EXPECT_LT(widest, 12) << "columns without ink between the icon and the words";
    }
}

// The alert times' figures start where the Time, Cadence and Repeat fields start.
TEST(WindowLooks, AlertTimesStartAtTheirColumn) {
    WindowFixture f;
    TFormUI& w = f.start();
    w.setPageFromMenu(1);
    f.settle();
    for (const auto& [label, field] : {std::pair{"lblOutofRangeAlerttime", "edtOutofRangeTime"},
                                       std::pair{"lblPowerAlertAlerttime", "edtPowerAlertTime"}}) {
        SCOPED_TRACE(label);
        QWidget* l = f.w(label);
        ASSERT_TRUE(f.label(label).startsWith("    ")); // the blanks are in the text
        const QImage image = l->grab().toImage();
        // The background is sampled near the label's top right. Because the text opens with
        // blanks, the first inked column is the figures' first stroke.
        const std::vector<bool> inked = inkedColumns(image, image.pixel(image.width() - 1, 1));
        const auto first = std::find(inked.begin(), inked.end(), true);
        ASSERT_NE(first, inked.end());
        // Both the ink column and the field's left edge are mapped into the window's coordinates,
        // so they can be compared within 3 pixels.
        const int inkX = l->mapTo(&w, QPoint(int(first - inked.begin()), 0)).x();
        const int fieldX = f.w(field)->mapTo(&w, QPoint(0, 0)).x();
        EXPECT_LE(std::abs(inkX - fieldX), 3) << "figures at " << inkX << ", field at " << fieldX;
    }
}
