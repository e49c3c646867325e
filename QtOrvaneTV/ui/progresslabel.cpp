#include "ui/progresslabel.h"

#include <QPainter>

ProgressLabel::ProgressLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{ }

void ProgressLabel::setPixmap(const QPixmap &pixmap)
{
    // An empty picture keeps the one on screen.
    if (pixmap.width() == 0)
        return;
    // Shared, not copied, unless the line is drawn into it: a long list of
    // cells showing the same placeholder holds it once.
    image = isHovering ? pixmap.copy() : pixmap;
    if (isHovering) {
        QPainter painter(&image);
        QPen pen(QColor(0, 255, 0));
        pen.setWidthF(2 * image.devicePixelRatioF());
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::BevelJoin);
        painter.setPen(pen);
        const QPoint top = parentWidget() ? mapFrom(parentWidget(), QPoint(hoverX, 0)) : QPoint(hoverX, 0);
        painter.drawLine(top, QPoint(hoverX, height()));
    }
    // QLabel schedules its own repaint. Painting here at once would paint and
    // flush the cell and what lies under it for every picture, once per cell,
    // where a scheduled one paints them all together.
    QLabel::setPixmap(image);
}

void ProgressLabel::beginHovering()
{
    isHovering = true;
    update();
}

void ProgressLabel::hover(int x)
{
    hoverX = x;
    update();
}

void ProgressLabel::endHovering()
{
    isHovering = false;
    update();
}
