// Draws the progress window's animation, a page being written line by line, and writes it as
// an RLE8 AVI clip. Usage: make-file-generation-clip <output.avi>
#include "AviClip.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 32;
constexpr int kFrames = 27;

QImage DrawFrame(int frame)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    const QColor face(0xC0, 0xC0, 0xC0);
    img.fill(face);
    QPainter p(&img);
    // A sheet with a folded corner.
    const QRect sheet(100, 2, 22, 28);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QPoint outline[] = {{sheet.left(), sheet.top()}, {sheet.right() - 6, sheet.top()}, {sheet.right(), sheet.top() + 6},
                              {sheet.right(), sheet.bottom()}, {sheet.left(), sheet.bottom()}};
    p.drawPolygon(outline, 5);
    p.drawLine(sheet.right() - 6, sheet.top(), sheet.right() - 6, sheet.top() + 6);
    p.drawLine(sheet.right() - 6, sheet.top() + 6, sheet.right(), sheet.top() + 6);
    // Lines of writing appear from the top, three frames per line.
    constexpr int kLines = 8;
    const int written = frame * 3;  // pixels of writing so far, 9 per line... in thirds
    QPoint pen(sheet.left() + 3, sheet.top() + 5);
    for (int line = 0; line < kLines; ++line) {
        const int y = sheet.top() + 5 + 3 * line;
        const int length = line == 0 ? 10 : 15;
        const int done = std::clamp(written - line * 10, 0, 10) * length / 10;
        if (done > 0) {
            p.setPen(QColor(0, 0, 0x80));
            p.drawLine(sheet.left() + 3, y, sheet.left() + 3 + done - 1, y);
            pen = QPoint(sheet.left() + 3 + done, y);
        }
    }
    // The pen, its nib on the end of the writing.
    p.setPen(Qt::black);
    p.setBrush(QColor(0x80, 0, 0));
    const QPoint nib = pen;
    const QPoint body[] = {nib, nib + QPoint(3, -4), nib + QPoint(12, -13), nib + QPoint(9, -16), nib + QPoint(0, -7)};
    p.drawPolygon(body, 5);
    // Sheets already written stack up on the right.
    for (int i = 0; i < frame / 9; ++i) p.fillRect(140 + 6 * i, 8, 4, 20, Qt::white);
    p.end();
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.avi>\n", argv[0]);
        return 2;
    }
    QList<QRgb> table = {qRgb(0xC0, 0xC0, 0xC0), qRgb(0, 0, 0),       qRgb(0xFF, 0xFF, 0xFF), qRgb(0, 0, 0x80),
                         qRgb(0x80, 0, 0),       qRgb(0x80, 0x80, 0x80)};
    std::vector<QImage> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(DrawFrame(i).convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither));
    const QByteArray clip = WriteAviClipRle8(frames, 66'667);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(clip) != clip.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
