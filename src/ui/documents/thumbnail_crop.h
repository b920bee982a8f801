#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

/// Which part of a document's picture a thumbnail shows. The picture is scaled to cover the
/// thumbnail; what does not fit is cut off across from both sides equally, but down from the
/// bottom only: a portrait page keeps its top, the letterhead and first lines a person knows a
/// document by, instead of the empty middle of the page.
namespace ThumbnailCrop {

/// The part of a picture of `image` size (in its pixels) that fills a thumbnail of `frame` shape.
QRectF sourceRect(const QSizeF &image, const QSizeF &frame);
/// The picture cut to `frame`'s shape as sourceRect() says and scaled to `frame` (smoothly).
QImage cropped(const QImage &image, const QSize &frame);

} // namespace ThumbnailCrop
