/*
 * Places items left to right from the top-left of the contents rectangle and starts a new row when
 * the next item would pass the right edge or is a HeaderWidget. heightForWidth() and setGeometry()
 * share one doLayout() pass, so the height Qt asks for matches the real placement; only
 * setGeometry() moves items, and it calls the height callback when the total changes. The layout
 * owns its QLayoutItems: takeAt() hands one back, while arrange() and the destructor delete the
 * ones they drop.
 */
#include "ui/flowlayout.h"

#include "ui/headerwidget.h"

#include <QHash>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing, HeightCallback heightChange)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
    , heightChange(std::move(heightChange))
{
    // A negative margin keeps QLayout's own default margins.
    if (margin >= 0)
        setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing, HeightCallback heightChange)
    : FlowLayout(nullptr, margin, hSpacing, vSpacing, std::move(heightChange))
{ }

FlowLayout::~FlowLayout()
{
    // Deleting a widget's item leaves the widget alive; takeAt() returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    itemList.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    // A negative spacing from the constructor defers to the parent: the parent widget's style
    // metric, or the parent layout's spacing, or -1 with no parent.
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return itemList.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value() gives null for an index out of range, which is how QLayout callers detect the
    // end.
    return itemList.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= itemList.size())
        return nullptr;
    return itemList.takeAt(index);
}

void FlowLayout::arrange(const QVector<QWidget *> &widgets)
{
    // Items with no widget, such as spacers or nested layouts, cannot be named by widget, so they
    // always end up deleted below.
    QHash<QWidget *, QLayoutItem *> byWidget;
    QList<QLayoutItem *> others;
    for (QLayoutItem *item : qAsConst(itemList)) {
        if (item->widget())
            byWidget.insert(item->widget(), item);
        else
            others << item;
    }
    QList<QLayoutItem *> arranged;
    arranged.reserve(widgets.size());
    // A widget named twice is placed once, because take() removes its item at the first match;
    // named widgets that have no item here are skipped.
    for (QWidget *widget : widgets)
        if (QLayoutItem *item = byWidget.take(widget))
            arranged << item;
    // Only the layout items are deleted; their widgets stay alive and keep their parent.
    qDeleteAll(byWidget);
    qDeleteAll(others);
    itemList = arranged;
    invalidate();
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int height = doLayout(rect, false);
    // The callback fires only when the wrapped height changes, not on every resize, for example a
    // narrower width that keeps the same row count.
    if (height != lastHeight) {
        lastHeight = height;
        if (heightChange)
            heightChange(height);
    }
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : itemList) {
        // Items whose minimum is 0x0 are skipped, and the rest add their maximum size, so the
        // result is the largest such maximum plus the margins.
        if (item->minimumSize() != QSize(0, 0))
            size = size.expandedTo(item->maximumSize());
    }
    const QMargins margins = contentsMargins();
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    return size;
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effective = rect.adjusted(+left, +top, -right, -bottom);
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;
    // The layout's own spacing, asked once: under a style sheet each question
    // resolves the sheet's rules, and a long list is laid out often.
    const int layoutSpaceX = horizontalSpacing();
    const int layoutSpaceY = verticalSpacing();

    for (QLayoutItem *item : itemList) {
        const QWidget *widget = item->widget();
        int spaceX = layoutSpaceX;
        int spaceY = layoutSpaceY;
        // Here -1 means neither the constructor nor the parent gave a spacing, so the item's own
        // widget style is asked for push-button spacing.
        if (widget && spaceX == -1)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                    Qt::Horizontal);
        if (widget && spaceY == -1)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                    Qt::Vertical);
        const QSize hint = item->sizeHint();

        const bool header = qobject_cast<const HeaderWidget *>(widget) != nullptr;
        // An overflowing item wraps only when the row already holds something, so an item wider
        // than the area is still placed at the row start. A header wraps even as the first item,
        // which leaves one spaceY gap above it.
        if (header || (x + hint.width() > effective.x() + effective.width() && lineHeight > 0)) {
            x = effective.x();
            y = y + lineHeight + spaceY;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = x + hint.width() + spaceX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // Example: width 100, no margins, spacing 10, three 40x20 items. The second lands at x 50, the
    // third overflows (100+40>100) and moves to y 30, so this returns 30+20 = 50.
    return y + lineHeight + bottom - rect.y();
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *parentObject = parent();
    // A layout's parent is either its widget or an enclosing layout; -1 sends doLayout to the
    // per-item style lookup.
    if (!parentObject)
        return -1;
    if (parentObject->isWidgetType()) {
        auto *parentWidget = static_cast<QWidget *>(parentObject);
        return parentWidget->style()->pixelMetric(metric, nullptr, parentWidget);
    }
    return static_cast<QLayout *>(parentObject)->spacing();
}
