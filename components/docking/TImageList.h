#pragma once

#include <QImage>
#include <QObject>

class QPainter;

// A list of equally sized images kept side by side in one strip. Every image has a one-bit mask:
// a pixel is either drawn or transparent, never blended. Observers follow `Changed`; a button
// that shows an image of the list drops its cached pictures then. UI thread.
class TImageList : public QObject {
    Q_OBJECT

public:
    // Sizes below 1 become 1; sizes are fixed for the list's life.
    TImageList(int width, int height, QObject* parent = nullptr);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return FCount; }

    // Appends an image whose pixels with alpha below 128 are transparent; -1 (and no change) when
    // its size is not the list's.
    int Add(const QImage& image);
    // Appends an image whose pixels of `maskColor` (RGB) are transparent.
    int AddMasked(const QImage& image, QRgb maskColor);
    // Cuts a strip of images of the list's size, left to right, and appends each; returns how many.
    int AddStrip(const QImage& strip, QRgb maskColor);
    bool Replace(int index, const QImage& image);
    // Removes an image; later images move down by one.
    void Delete(int index);
    void Clear();

    // The image with alpha 0 where it is transparent and 255 elsewhere; a null image for an index
    // outside the list.
    QImage Image(int index) const;
    // Draws the image transparently at (x, y); nothing for an index outside the list.
    void Draw(QPainter& painter, int x, int y, int index) const;

signals:
    void Changed();

protected:
    // Stores an image at a slot below Count without notifying (the image has the list's size).
    void Store(int index, const QImage& image);
    // Grows or shrinks the strip to `count` images; new images are transparent.
    void Resize(int count);

private:
    static QImage Binarised(const QImage& image);

    int FWidth, FHeight;
    int FCount = 0;
    QImage FStrip;  // ARGB32, FCount images of FWidth x FHeight side by side
};
