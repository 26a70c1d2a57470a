#pragma once

#include <QWidget>

#include <vector>

#include "KWControlEvents.h"
#include "KWSliderChannel.h"
#include "KWValueMapping.h"

enum KWRangeSliderOrientation { rsHorizontal, rsVertical };
enum KWRangeSliderScale { rscLinear, rscLogarithmic, rscOctave };

// What a press grabbed.
enum class KWRangeGrab { Neither = 0, Upper = 1, Lower = 2 };

// Geometry and movement of the range slider. c is a distance along the track from the Min end
// (height - y on a vertical control, x on a horizontal one); positions are 0 .. 1.

// How far the thumbs travel: the track length less 16 pixels.
int KWRangeTravel(int trackLength);
// The thumb a press at c grabs; the upper thumb is tested first.
KWRangeGrab KWRangeGrabAt(double c, int travel, double lowerPosition, double upperPosition);
// How each thumb follows a drag step d: the lower position changes by lower * d and the upper by
// upper * d (each -1, 0 or 1), by what was grabbed and the Shift and Alt keys.
struct KWRangeMotion {
    int lower = 0;
    int upper = 0;
};
KWRangeMotion KWRangeMotionFor(KWRangeGrab grab, bool shift, bool alt);
// The positions after a step d: thumbs stop at the ends (a thumb moving with the other keeps the
// width or the mirror), and thumbs that would pass each other stop at the other one or meet halfway.
struct KWRangePositions {
    double lower = 0.0;
    double upper = 0.0;
};
KWRangePositions KWRangeStep(KWRangePositions p, KWRangeMotion motion, double d);

// A two-thumb slider editing a range Value0 .. Value1. Writing the values from code fires nothing and
// does not keep them in order; a drag does, and reports both values on every move.
class KWRangeSlider : public QWidget, public KWControlEvents<double, double> {
    Q_OBJECT

public:
    explicit KWRangeSlider(QWidget* parent = nullptr);

    double GetMin() const { return m_min; }
    void SetMin(double v);
    double GetMax() const { return m_max; }
    void SetMax(double v);
    double GetValue0() const;
    void SetValue0(double v);
    double GetValue1() const;
    void SetValue1(double v);
    double GetFrequency() const { return m_frequency; }
    void SetFrequency(double v);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle s);
    bool GetEndTicks() const { return m_endTicks; }
    void SetEndTicks(bool b);
    KWRangeSliderOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(KWRangeSliderOrientation o);
    KWRangeSliderScale GetScale() const { return m_scale; }
    void SetScale(KWRangeSliderScale s);
    void AddTick(double v);  // at the front of the manual ticks; no repaint
    void ClearTicks();
    const std::vector<double>& Ticks() const { return m_ticks; }

    double GetLowerPosition() const { return m_lower; }
    double GetUpperPosition() const { return m_upper; }
    KWRangeGrab Grabbed() const { return m_grabbed; }
    bool IsLowerPressed() const { return m_lowerPressed; }
    bool IsUpperPressed() const { return m_upperPressed; }
    int TrackLength() const;
    void SetLoading(bool loading) { m_loading = loading; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    KWValueScale MappingScale() const;
    void ShowMovingThumbs(Qt::KeyboardModifiers modifiers);
    void SetPressed(bool lower, bool upper);

    double m_min = 0.0;
    double m_max = 1.0;
    double m_lower = 0.0;  // position of Value0, 0 .. 1
    double m_upper = 0.0;  // position of Value1, 0 .. 1
    TTickStyle m_tickStyle = tsNone;
    std::vector<double> m_ticks;
    double m_frequency = 1.0;
    bool m_endTicks = true;
    KWRangeSliderOrientation m_orientation = rsVertical;
    KWRangeSliderScale m_scale = rscLinear;
    QPointF m_lastPoint;  // of the last press or handled move (sub-pixel)
    KWRangeGrab m_grabbed = KWRangeGrab::Neither;
    bool m_dragging = false;
    bool m_lowerPressed = false;
    bool m_upperPressed = false;
    bool m_loading = false;
};
