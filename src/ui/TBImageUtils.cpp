/*
 * Two independent helpers that paint a source image onto a fresh transparent canvas and return it,
 * leaving the source untouched.
 */
#include "ui/TBImageUtils.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QImage imageRotated(const QImage &image, qreal degrees) {
    if (std::fmod(degrees, 90.0) != 0.0)
        qInfo().noquote() << "This code has only been tested for multiples of 90 degrees. (TODO: test and "
                             "remove this line)";
    // fmod keeps the sign, so 450 becomes 90 and -450 becomes -90; the canvas is then chosen by
    // the absolute angle.
    degrees = std::fmod(degrees, 360.0);
    if (degrees == 0.0 || image.isNull())
        return image;

    QSize canvas = image.size();
    const qreal absolute = std::fabs(degrees);
    if (absolute == 90.0 || absolute == 270.0) {
        canvas.transpose();
    } else if (absolute != 180.0) {
        // For example, a 100 by 60 image turned by 45 degrees gets a 120 by 120 canvas.
        const int side = std::max(image.width(), image.height()) + 20;
        canvas = QSize(side, side);
    }

    QImage result(canvas, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Quarter and half turns move whole pixels: no smoothing, exact copies.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::fmod(degrees, 90.0) != 0.0);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // With the origin at the canvas centre and the image drawn from minus half its size, the turn
    // is about the image's own centre.
    painter.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    // Counter-clockwise on screen: the y axis points down here.
    painter.rotate(-degrees);
    painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    painter.end();
    return result;
}

QImage roundCorners(const QImage &image) {
    if (image.isNull())
        return {};
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), 10.0, 10.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    // The image is used as a texture that starts at the origin, so its pixels keep their places,
    // while filling a path gives smooth edges that clipping would leave jagged.
    painter.setBrush(QBrush(image));
    painter.drawPath(path);
    painter.end();
    return result;
}
