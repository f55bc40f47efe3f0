/*
 * Keeps children a fixed distance from the panel's right edge: registration records each child's
 * gap, and every resize recomputes geometry from it.
 */
#include "AnchorPanel.h"

#include <QResizeEvent>

TAnchorPanel::TAnchorPanel(QWidget* parent) : QFrame(parent)
{
    resize(DesignedWidth, height());
}

void TAnchorPanel::AnchorRight(QWidget* child)
{
    // Call it once the child has its designed geometry. A child at left 340, width 100 has right()
    // 439, so the gap is 9.
    FAnchors.append({child, DesignedWidth - child->geometry().right() - 1, false});
}

void TAnchorPanel::StretchWidth(QWidget* child)
{
    FAnchors.append({child, DesignedWidth - child->geometry().right() - 1, true});
}

void TAnchorPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    for (const TAnchor& anchor : FAnchors) {
        if (!anchor.Child)
            continue;
        QRect r = anchor.Child->geometry();
        const int right = width() - anchor.RightGap; // one past the child's right edge
        if (anchor.Stretch)
            r.setWidth(std::max(0, right - r.left()));
        else
            r.moveLeft(right - r.width());
        anchor.Child->setGeometry(r);
    }
}
