/*
 * Drives a segmented level meter. KWMeterLitCount turns a level into lit segments on a doubling
 * scale, KWMeterSegmentColours picks the colours from green to red, and KWMeterLayout places the
 * segments. The widget caches two images, one with every segment unlit and one with every segment
 * lit, both carrying the caption. UpdateLayout rebuilds them whenever size, orientation, counts,
 * scale, palette, font or caption change. Painting copies each segment from one image or the other
 * by its channel's lit count, and SetValues repaints only the segments that changed.
 */
#include "KWMeter.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>

#include "KWPixelLines.h"

int KWMeterLitCount(float level, int segmentCount)
{
    // The clamp keeps the shift below within range.
    segmentCount = std::clamp(segmentCount, 1, kMeterMaxSegments);
    if (!(level > 0.0f)) return 0;  // silence, negative or NaN
    if (level >= 1.0f) return segmentCount;
    // Each segment above the first stands for a doubling of the level. With 8 segments fullScale
    // is 127: level 0.5 gives n = 63 and 6 lit segments, 0.01 gives n = 1 and 1 segment, and below
    // 1/127 nothing lights. All 8 light only at 1.0 or more.
    const auto fullScale = static_cast<double>((1u << (segmentCount - 1)) - 1u);
    const auto n = static_cast<unsigned>(fullScale * level);
    return static_cast<int>(std::bit_width(n));
}

std::vector<QColor> KWMeterSegmentColours(int segmentCount)
{
    segmentCount = std::clamp(segmentCount, 1, kMeterMaxSegments);
    const int n = segmentCount - 1;
    // Shares of n: 4/9 dark green, 1/3 green and 5/18 yellow, rounded; the rest is red. With 10
    // segments (n = 9) this gives 4, 3 and 3. After the ends are forced, that makes segments 0-3
    // dark green, 4-6 green, 7-8 yellow and 9 red.
    const int green = static_cast<int>(n * 4.0 / 9.0 + 0.5);
    const int lime = static_cast<int>(n * 1.0 / 3.0 + 0.5);
    const int yellow = static_cast<int>(n * 5.0 / 18.0 + 1.0);
    std::vector<QColor> colours(segmentCount, QColor(0xFF, 0, 0));
    for (int i = 0; i < segmentCount; ++i) {
        if (i < green) colours[i] = QColor(0, 0x80, 0);
        else if (i < green + lime) colours[i] = QColor(0, 0xFF, 0);
        else if (i < green + lime + yellow) colours[i] = QColor(0xFF, 0xFF, 0);
    }
    // The ends are forced, so segment 0 is dark green and the top is red. A single segment is the
    // top as well, so it comes out red.
    colours.front() = QColor(0, 0x80, 0);
    colours.back() = QColor(0xFF, 0, 0);
    return colours;
}

KWMeterGeometry KWMeterLayout(int width, int height, KWMeterOrientation o, int segmentCount, int channelCount)
{
    KWMeterGeometry g;
    segmentCount = std::clamp(segmentCount, 1, kMeterMaxSegments);
    channelCount = std::clamp(channelCount, 1, kMeterMaxChannels);
    if (o == trHorizontal) {
        // The 4 border pixels are taken off, and what integer division leaves over stays as slack
        // at the far end. At 77 x 22 with 10 segments and one channel, each segment is 7 x 18.
        const int w = (width - 4) / segmentCount;
        const int h = (height - 4) / channelCount;
        g.segment0 = QRect(3, 2, w, h);
        g.segmentStep = QPoint(w, 0);
        g.channelStep = QPoint(0, h);
        g.segmentSize = QSize(w, h);
        // A meter too small for one pixel per segment is invalid; then no segments are drawn.
        g.valid = w > 0 && h > 0;
    } else {
        const int w = (width - 4) / channelCount;
        const int h = (height - 4) / segmentCount;
        // Vertical meters put segment 0 at the bottom and step upward.
        g.segment0 = QRect(2, height - 3 - h, w, h);
        g.segmentStep = QPoint(0, -h);
        g.channelStep = QPoint(w, 0);
        g.segmentSize = QSize(w, h);
        g.valid = w > 0 && h > 0;
    }
    return g;
}

KWMeter::KWMeter(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(77, 22);
}

int KWMeter::LitCount(int channel) const
{
    // A channel out of range reads as zero.
    return channel >= 0 && channel < m_channelCount ? m_litCounts[channel] : 0;
}

QRect KWMeter::SegmentRun(int channel, int first, int last) const
{
    return m_geometry.Segment(channel, first).united(m_geometry.Segment(channel, last));
}

void KWMeter::SetValues(int channel, float level)
{
    if (channel < 0 || channel >= m_channelCount) return;
    // NaN and negative levels are stored as zero.
    if (!(level > 0.0f)) level = 0.0f;  // the engine gives magnitudes; anything else is silence
    const int count = KWMeterLitCount(level, m_segmentCount);
    const int old = m_litCounts[channel];
    m_levels[channel] = level;
    m_litCounts[channel] = count;
    // A disabled meter, or one too small for segments, still stores the level, but painting shows
    // no segments, so nothing repaints.
    if (count == old || !m_enabled || !m_geometry.valid) return;
    // Rising from 3 to 5 lit segments repaints segments 2-4; falling from 5 to 3 repaints segments
    // 3-4.
    if (count > old)
        update(SegmentRun(channel, std::max(old - 1, 0), count - 1));
    else
        update(SegmentRun(channel, count, old - 1));
}

float KWMeter::GetValues(int channel) const
{
    return channel >= 0 && channel < m_channelCount ? m_levels[channel] : 0.0f;
}

void KWMeter::ClearValues()
{
    // Clears every channel the arrays hold, not only those shown.
    m_levels.fill(0.0f);
    m_litCounts.fill(0);
    update();
}

void KWMeter::SetOrientation(KWMeterOrientation o)
{
    if (o == m_orientation) return;
    m_orientation = o;
    update();
}

void KWMeter::SetEnabled(bool b)
{
    if (b == m_enabled) return;
    m_enabled = b;
    update();
}

void KWMeter::SetSegmentCount(int n)
{
    n = std::clamp(n, 1, kMeterMaxSegments);
    if (n == m_segmentCount) return;
    m_segmentCount = n;
    // Levels are kept; only their lit counts are recomputed for the new scale.
    for (int c = 0; c < m_channelCount; ++c) m_litCounts[c] = KWMeterLitCount(m_levels[c], n);
    update();
}

void KWMeter::SetChannelCount(int n)
{
    n = std::clamp(n, 1, kMeterMaxChannels);
    if (n == m_channelCount) return;
    m_channelCount = n;
    // Channels that reappear show the levels stored for them before.
    for (int c = 0; c < m_channelCount; ++c) m_litCounts[c] = KWMeterLitCount(m_levels[c], m_segmentCount);
    update();
}

void KWMeter::SetCaption(const QString& caption)
{
    if (caption == m_caption) return;
    m_caption = caption;
    update();
}

void KWMeter::UpdateLayout()
{
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6/%7/%8/")
                            .arg(width())
                            .arg(height())
                            .arg(int(m_orientation))
                            .arg(m_segmentCount)
                            .arg(m_channelCount)
                            .arg(devicePixelRatioF())
                            .arg(palette().cacheKey())
                            .arg(font().toString()) +
                        m_caption;
    // An empty unlit image always rebuilds: on the first paint, and on every paint while the meter
    // is too small for segments.
    if (key == m_layoutKey && !m_unlit.isNull()) return;
    m_layoutKey = key;
    m_geometry = KWMeterLayout(width(), height(), m_orientation, m_segmentCount, m_channelCount);
    // Keeps the lit counts in step with the segment count of the layout just made.
    for (int c = 0; c < m_channelCount; ++c) m_litCounts[c] = KWMeterLitCount(m_levels[c], m_segmentCount);
    BuildImages();
}

void KWMeter::BuildImages()
{
    m_unlit = QImage();
    m_lit = QImage();
    if (!m_geometry.valid) return;
    const bool horizontal = m_orientation == trHorizontal;
    // Both images are drawn lying down: segments along x, channels along y.
    const int segLength = horizontal ? m_geometry.segmentSize.width() : m_geometry.segmentSize.height();
    const int chanWidth = horizontal ? m_geometry.segmentSize.height() : m_geometry.segmentSize.width();
    // Lying down: segment length times segments along x, channel width times channels along y.
    const QSize size(segLength * m_segmentCount, chanWidth * m_channelCount);
    const qreal dpr = devicePixelRatioF();
    const QColor face = palette().color(QPalette::Button);
    const std::vector<QColor> colours = KWMeterSegmentColours(m_segmentCount);
    // Centres the caption's line in the meter's short side, less the 4 border pixels.
    const int textTop = ((horizontal ? height() : width()) - 4 - QFontMetrics(font()).height()) / 2;
    for (int lit = 0; lit < 2; ++lit) {
        // Drawn in physical pixels, scaled by the device pixel ratio, while the painter works in
        // logical units.
        QImage image(size * dpr, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        image.fill(face);
        QPainter p(&image);
        if (lit) {
            for (int i = 0; i < m_segmentCount; ++i) {
                // In a vertical meter segment 0 takes the last column, so the turn below carries
                // it to the bottom.
                const int x = (horizontal ? i : m_segmentCount - 1 - i) * segLength;
                for (int c = 0; c < m_channelCount; ++c)
                    p.fillRect(QRect(x, c * chanWidth, segLength - 1, chanWidth - 1), colours[i]);
            }
        }
        if (!m_caption.isEmpty()) {
            p.setFont(font());
            // Starts at x = 2 and is far larger than the image, so only the image edge, never the
            // rectangle, limits the caption.
            const QRect textRect(2, textTop, size.width() * 4, size.height() * 4);
            if (lit) {
                // Over lit segments of any colour the caption keeps a one-pixel rim of the face
                // colour, so it reads at every level.
                p.setPen(face);
                // The eight neighbouring offsets around the text.
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        if (dx || dy) p.drawText(textRect.translated(dx, dy), Qt::AlignLeft | Qt::AlignTop, m_caption);
            }
            // The unlit image gets the caption alone, without a rim.
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, m_caption);
        }
        p.end();
        if (!horizontal) {
            // A quarter turn clockwise: segment 0 ends at the bottom and the caption runs downward.
            image = image.transformed(QTransform().rotate(90));
            // transformed() returns an image without the device pixel ratio, so it is set again.
            image.setDevicePixelRatio(dpr);
        }
        (lit ? m_lit : m_unlit) = image;
    }
}

void KWMeter::paintEvent(QPaintEvent*)
{
    UpdateLayout();
    QPainter p(this);
    const QPalette& pal = palette();
    const int w = width(), h = height();
    p.fillRect(rect(), pal.color(QPalette::Button));
    // A one-pixel sunken frame: Mid on the left and top, Light on the right and bottom.
    KWLineTo(p, 0, h - 2, 0, 0, pal.color(QPalette::Mid));
    KWLineTo(p, 0, 0, w - 1, 0, pal.color(QPalette::Mid));
    KWLineTo(p, w - 1, 0, w - 1, h - 1, pal.color(QPalette::Light));
    KWLineTo(p, w - 1, h - 1, 0, h - 1, pal.color(QPalette::Light));
    // A disabled meter shows only the frame and the face, with no segments and no caption.
    if (!m_enabled || !m_geometry.valid) return;
    const bool horizontal = m_orientation == trHorizontal;
    const QSize cell = m_geometry.segmentSize;
    for (int c = 0; c < m_channelCount; ++c) {
        for (int i = 0; i < m_segmentCount; ++i) {
            const QRect target = m_geometry.Segment(c, i);
            // The vertical images are turned, so segment i comes from row segmentCount - 1 - i.
            // The source is in logical units.
            const QRect source = horizontal ? QRect(QPoint(i * cell.width(), c * cell.height()), cell)
                                            : QRect(QPoint(c * cell.width(), (m_segmentCount - 1 - i) * cell.height()), cell);
            // Segments below the channel's lit count come from the lit image.
            const QImage& image = i < m_litCounts[c] ? m_lit : m_unlit;
            const qreal dpr = image.devicePixelRatio();
            // drawImage takes the source in image pixels, so the logical rectangle is scaled by
            // the image's device pixel ratio.
            p.drawImage(target, image,
                        QRectF(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr));
        }
    }
}
