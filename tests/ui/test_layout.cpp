// Nothing is cut off: on both pages every visible label, check box, radio button and button is at
// least as large as its text needs at the default font.

#include "WindowFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>

using namespace tarnholm;
using namespace tarnholm::test;

TEST(Layout, EveryVisibleTextFitsOnBothPages) {
    WindowFixture f;
    TFormUI& w = f.start();
    auto* pages = qobject_cast<QTabWidget*>(f.w("PCAll"));
    for (int page = 0; page < 2; ++page) {
        w.setPageFromMenu(page);
        f.settle();
        ASSERT_EQ(pages->currentIndex(), page);
        int checked = 0;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (!c->isVisible())
                continue;
            const auto* label = qobject_cast<QLabel*>(c);
            const auto* button = qobject_cast<QAbstractButton*>(c);
            if (!label && !button)
                continue;
            if (label && label->text().isEmpty())
                continue;
            ++checked;
            const QSize need = c->sizeHint();
            EXPECT_GE(c->width(), need.width())
                << "page " << page << " " << c->objectName().toStdString() << " \""
                << (label ? label->text() : button->text()).toStdString() << "\"";
            EXPECT_GE(c->height(), need.height())
                << "page " << page << " " << c->objectName().toStdString();
            // Inside the window, too.
            const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
            EXPECT_TRUE(w.rect().contains(r)) << c->objectName().toStdString();
        }
        EXPECT_GT(checked, 20) << "page " << page;
    }
}
