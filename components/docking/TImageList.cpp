/*
 * Stores same-sized images side by side in one ARGB32 strip, image i at x = i × width. Every
 * stored pixel is either fully transparent or fully opaque. Add, AddMasked and AddStrip append;
 * Replace and Delete change slots in place or shift them; Changed is emitted after each change.
 */
#include "TImageList.h"

#include <QPainter>

#include <algorithm>

// Sizes below 1 become 1, so slot offsets are never zero-width.
TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent), FWidth(std::max(1, width)), FHeight(std::max(1, height))
{
}

QImage TImageList::Binarised(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Alpha below 128 becomes fully transparent (0); anything else keeps its colour at full
        // alpha.
        for (int x = 0; x < out.width(); ++x) line[x] = qAlpha(line[x]) < 128 ? 0u : (line[x] | 0xFF000000u);
    }
    return out;
}

void TImageList::Resize(int count)
{
    count = std::max(0, count);
    // The strip is at least 1 pixel wide, even with no images.
    QImage strip(std::max(1, count * FWidth), FHeight, QImage::Format_ARGB32);
    strip.fill(0u);
    if (!FStrip.isNull()) {
        QPainter p(&strip);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Copies min(count, FCount) images, so growing keeps all of them and shrinking drops the
        // tail.
        p.drawImage(QPoint(0, 0), FStrip, QRect(0, 0, std::min(count, FCount) * FWidth, FHeight));
    }
    FStrip = strip;
    FCount = count;
}

// Expects a size-checked image and an index below FCount; the callers check both.
void TImageList::Store(int index, const QImage& image)
{
    const QImage b = Binarised(image);
    for (int y = 0; y < FHeight; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(FStrip.scanLine(y)) + index * FWidth;
        std::copy(src, src + FWidth, dst);
    }
}

int TImageList::Add(const QImage& image)
{
    if (image.width() != FWidth || image.height() != FHeight) return -1;
    // The new image goes into the last slot, so the index returned is the old count.
    Resize(FCount + 1);
    Store(FCount - 1, image);
    emit Changed();
    return FCount - 1;
}

int TImageList::AddMasked(const QImage& image, QRgb maskColor)
{
    if (image.width() != FWidth || image.height() != FHeight) return -1;
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            line[x] = (line[x] & 0xFFFFFFu) == (maskColor & 0xFFFFFFu) ? 0u : (line[x] | 0xFF000000u);
    }
    return Add(masked);
}

int TImageList::AddStrip(const QImage& strip, QRgb maskColor)
{
    if (strip.height() != FHeight) return 0;
    int added = 0;
    // A trailing piece narrower than one image is skipped. For example, a strip 40 wide with width
    // 16 gives 2 images.
    for (int x = 0; x + FWidth <= strip.width(); x += FWidth)
        if (AddMasked(strip.copy(x, 0, FWidth, FHeight), maskColor) >= 0) ++added;
    return added;
}

bool TImageList::Replace(int index, const QImage& image)
{
    if (index < 0 || index >= FCount || image.width() != FWidth || image.height() != FHeight) return false;
    Store(index, image);
    emit Changed();
    return true;
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= FCount) return;
    QImage strip(std::max(1, (FCount - 1) * FWidth), FHeight, QImage::Format_ARGB32);
    strip.fill(0u);
    {
        QPainter p(&strip);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), FStrip, QRect(0, 0, index * FWidth, FHeight));
        // Later images shift left by one slot, so their indices drop by 1.
        p.drawImage(QPoint(index * FWidth, 0), FStrip, QRect((index + 1) * FWidth, 0, (FCount - index - 1) * FWidth, FHeight));
    }
    FStrip = strip;
    --FCount;
    emit Changed();
}

void TImageList::Clear()
{
    // Returns before clearing an empty list, so no Changed is emitted.
    if (FCount == 0) return;
    FStrip = QImage();
    FCount = 0;
    emit Changed();
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= FCount) return QImage();
    return FStrip.copy(index * FWidth, 0, FWidth, FHeight);
}

void TImageList::Draw(QPainter& painter, int x, int y, int index) const
{
    // Out-of-range indices draw nothing.
    if (index < 0 || index >= FCount) return;
    painter.drawImage(QPoint(x, y), FStrip, QRect(index * FWidth, 0, FWidth, FHeight));
}
