#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <vector>

enum KWMeterOrientation { trHorizontal, trVertical };

// The arithmetic of the level meter. Each segment stands for a factor of two in amplitude: segment i
// lights when level >= 2^i / (2^(segments - 1) - 1), and the last one only at full scale (1.0) or
// above.

inline constexpr int kMeterMaxChannels = 16;
inline constexpr int kMeterMaxSegments = 16;

// Lit segments for a level. Silence, a negative level and NaN light nothing.
int KWMeterLitCount(float level, int segmentCount);
// The colour of each segment, from the bottom: green, lime, yellow, red.
std::vector<QColor> KWMeterSegmentColours(int segmentCount);

// Where the segments are drawn for a control of the given client size.
struct KWMeterGeometry {
    QRect segment0;        // segment 0 of channel 0
    QPoint channelStep;    // from one channel to the next
    QPoint segmentStep;    // from one segment to the next
    QSize segmentSize;     // of one segment cell in the images (including its gap)
    bool valid = false;    // false when the control is too small to hold a segment
    QRect Segment(int channel, int segment) const
    {
        return segment0.translated(channelStep * channel + segmentStep * segment);
    }
};
KWMeterGeometry KWMeterLayout(int width, int height, KWMeterOrientation o, int segmentCount, int channelCount);

// A segmented bar-graph level meter, up to 16 channels side by side with up to 16 segments each.
// It paints from two prerendered images (all segments unlit, all lit), so that a level change only
// repaints the segments that changed.
class KWMeter : public QWidget {
    Q_OBJECT

public:
    explicit KWMeter(QWidget* parent = nullptr);

    // Level of a channel, 1.0 = full scale; ignored for a channel outside 0 .. ChannelCount - 1.
    void SetValues(int channel, float level);
    // The stored level; 0 outside 0 .. ChannelCount - 1.
    float GetValues(int channel) const;
    void ClearValues();
    int LitCount(int channel) const;

    KWMeterOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(KWMeterOrientation o);
    // The meter's own flag: a meter that is not enabled shows no segments.
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool b);
    int GetSegmentCount() const { return m_segmentCount; }
    void SetSegmentCount(int n);  // kept within 1 .. 16
    int GetChannelCount() const { return m_channelCount; }
    void SetChannelCount(int n);  // kept within 1 .. 16
    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);

    QSize sizeHint() const override { return {77, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateLayout();
    void BuildImages();
    QRect SegmentRun(int channel, int first, int last) const;

    std::array<float, kMeterMaxChannels> m_levels{};
    bool m_enabled = true;
    KWMeterOrientation m_orientation = trVertical;
    int m_segmentCount = 10;
    int m_channelCount = 1;
    std::array<int, kMeterMaxChannels> m_litCounts{};
    QString m_caption;

    KWMeterGeometry m_geometry;
    QImage m_unlit;
    QImage m_lit;
    QString m_layoutKey;  // size, orientation, counts, caption, font, palette and pixel ratio of the images
};
