#pragma once

#include <QWidget>

#include <vector>

#include "KWControlEvents.h"
#include "KWSliderChannel.h"
#include "KWValueMapping.h"

enum KWQLSliderOrientation { soHorizontal, soVertical };
enum KWQLSliderScale { scLinear, scLogarithmic, scOctave };

// Geometry of the slider (vertical: position 0 at the bottom; horizontal: position 0 at the left).

// How far the thumb travels: the track length less 11 pixels.
int KWSliderTravel(int trackLength);
// Where the window onto the thumb strip starts for a position: truncate(travel * position + 1) along a
// vertical track, truncate(travel * (1 - position) + 1) along a horizontal one.
int KWSliderStripOffset(KWQLSliderOrientation o, int trackLength, double position);
// The first row of the 9-pixel thumb, counted along the track in the vertical form (row 0 at the top of a
// vertical slider, at the left end of a horizontal one): trackLength - 9 - strip offset.
int KWSliderThumbTop(KWQLSliderOrientation o, int trackLength, double position);
// The pixel row (vertical) or column (horizontal) of a tick at offset k along the travel.
int KWSliderTickPlace(KWQLSliderOrientation o, int trackLength, int k);

// A linear value control: a sunken channel with a raised thumb dragged along it, with optional etched
// ticks on both sides. The drag is relative: the thumb moves by as many pixels as the mouse (a tenth
// with Ctrl) and never jumps to the click. Writing the value from code never fires OnChange.
class KWQLSlider : public QWidget, public KWControlEvents<double> {
    Q_OBJECT

public:
    explicit KWQLSlider(QWidget* parent = nullptr);

    double GetMin() const { return m_min; }
    void SetMin(double v);  // keeps the value within the new range
    double GetMax() const { return m_max; }
    void SetMax(double v);
    double GetValue() const;
    void SetValue(double v);  // moves the thumb; fires nothing
    double GetFrequency() const { return m_frequency; }
    void SetFrequency(double v);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle s);
    bool GetEndTicks() const { return m_endTicks; }
    void SetEndTicks(bool b);
    KWQLSliderOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(KWQLSliderOrientation o);
    KWQLSliderScale GetScale() const { return m_scale; }
    void SetScale(KWQLSliderScale s);  // the position stays; the value follows the new scale
    void AddTick(double v);            // at the front of the manual ticks; no repaint
    void ClearTicks();
    const std::vector<double>& Ticks() const { return m_ticks; }

    double GetPosition() const { return m_position; }  // 0 .. 1
    int TrackLength() const;
    bool IsThumbPressed() const { return m_pressed; }
    // While loading, value writes only set the position.
    void SetLoading(bool loading) { m_loading = loading; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    KWValueScale MappingScale() const;
    void PlaceThumb(bool pressed);

    double m_min = 0.0;
    double m_max = 1.0;
    double m_position = 0.0;  // 0 .. 1
    TTickStyle m_tickStyle = tsNone;
    std::vector<double> m_ticks;
    double m_frequency = 1.0;  // spacing of automatic ticks, value units
    bool m_endTicks = true;
    KWQLSliderOrientation m_orientation = soVertical;
    KWQLSliderScale m_scale = scLinear;
    QPointF m_lastPoint;  // of the last press or handled move (sub-pixel)
    bool m_dragging = false;
    bool m_pressed = false;  // the thumb shows the pressed look
    int m_shownOffset = -1;  // strip offset last asked to be shown
    bool m_loading = false;
};
