/*
 * Draws a piano keyboard over MIDI note numbers and turns mouse input into key selections. Free
 * functions hold the geometry: KWPianoKeyMetrics sizes keys from the height, the tables map a note
 * to its white key and column, KWPianoAutoBounds fits range and width, and KWPianoKeyAt hit-tests
 * a point. The widget keeps the selection twice, as a per-key flag array for lookup and an
 * ascending vector for ordered reads, and each select, deselect or clear updates both. ApplyBounds
 * recomputes the metrics after a size change and then reapplies SetBottomKey, so the bottom-key
 * and single-mode rules hold after each resize.
 */
#include "KWPianoKeyboard.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "KWBevel.h"
#include "KWPixelLines.h"

namespace {

// Indexed by semitone within the octave (0 is C): the white key's semitone at or below it, so an
// entry that differs from its index marks a black key.
constexpr std::array<int, 12> kWhiteAtOrBelow = {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11};
// Column of each semitone's white key among the seven white columns of an octave.
constexpr std::array<int, 12> kWhiteIndexInOctave = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr std::array<int, 7> kWhiteSemitone = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 5> kBlackSemitones = {1, 3, 6, 8, 10};

}  // namespace

KWPianoMetrics KWPianoKeyMetrics(int height)
{
    KWPianoMetrics m;
    // Example for the default height 53: white width 51 * 0.173 = 8, black width 6 made odd to 7,
    // black height 30.
    m.whiteWidth = std::max(0, static_cast<int>((height - 2) * 0.173));
    m.blackWidth = static_cast<int>(m.whiteWidth * 0.75);
    m.blackHeight = std::max(0, static_cast<int>((height - 2) * 0.6));
    if (m.blackWidth % 2 == 0) ++m.blackWidth;
    const int w = m.whiteWidth;
    const int h = m.blackWidth / 2;
    // Black keys straddle the boundary between white columns, shifted a pixel in places; for w 8
    // and h 3 the edges are 0, 4, 8, 14, 16, 24, 28, 32, 37, 40, 46, 48.
    m.leftEdges = {0, w - h - 1, w, 2 * w - h + 1, 2 * w, 3 * w, 4 * w - h - 1, 4 * w, 5 * w - h, 5 * w, 6 * w - h + 1, 6 * w};
    return m;
}

bool KWPianoIsBlack(int key)
{
    // The double modulo maps negative keys into 0..11 as well.
    const int s = ((key % 12) + 12) % 12;
    return kWhiteAtOrBelow[s] != s;
}

// Drops the offset within the octave and adds the white semitone at or below it, for a
// non-negative key: 66 (F#) gives 60 + 5 = 65.
int KWPianoWhiteAtOrBelow(int key) { return key - key % 12 + kWhiteAtOrBelow[key % 12]; }

// Seven columns per octave plus the column within it: 64 (E) gives 5 * 7 + 2 = 37.
int KWPianoWhiteIndex(int key) { return key / 12 * 7 + kWhiteIndexInOctave[key % 12]; }

KWPianoAutoSize KWPianoAutoBounds(int bottomKey, int keyRange, int whiteWidth)
{
    // The top is clamped to 0..127 and moved down to a white key: bottom 1 with range 65 reaches
    // 66 (F#), trimmed to 65, so the range becomes 64.
    const int top = KWPianoWhiteAtOrBelow(std::clamp(bottomKey + std::max(keyRange, 0), 0, kPianoHighestKey));
    KWPianoAutoSize a;
    a.keyRange = std::max(0, top - bottomKey);
    // Counts about seven twelfths of the keys as white columns and adds 3 pixels of frame: range
    // 64 at white width 8 gives floor(65 * 7 / 12) = 37 columns, 37 * 8 + 3 = 299.
    a.width = static_cast<int>((a.keyRange + 1) * 7.0 / 12.0) * whiteWidth + 3;
    return a;
}

int KWPianoKeyAt(int x, int y, int width, const KWPianoMetrics& m, int bottomKey, int keyRange)
{
    const int w = m.whiteWidth;
    // Points on the frame, or any point when keys have no width, hit nothing.
    if (w <= 0 || x < 2 || x > width - 4) return 0;
    const int top = std::min(bottomKey + keyRange, kPianoHighestKey);
    auto shown = [&](int key) { return key >= std::max(bottomKey, 1) && key <= top; };
    // p is x measured from note 0, with the bottom key's white column scrolled to the control's
    // left.
    const int p = x + KWPianoWhiteIndex(KWPianoWhiteAtOrBelow(bottomKey)) * w;
    const int i = p / w;
    const int octave = i / 7;
    // Only the upper blackHeight rows can hit a black key; each span is tested with both ends
    // included.
    if (y < m.blackHeight) {
        const int q = p - octave * 7 * w;
        for (int s : kBlackSemitones) {
            const int l = m.leftEdges[s];
            if (l <= q && q <= l + m.blackWidth) {
                if (shown(octave * 12 + s)) return octave * 12 + s;
                break;  // the key under a black key that is not shown is the white one
            }
        }
    }
    // Example with bottom key 1 and white width 8: x 10 gives p 10 and column 1; at y 5 it lies in
    // C#'s span 4..11 and returns 1, at y 40 it returns D, 2.
    const int key = octave * 12 + kWhiteSemitone[i % 7];
    return shown(key) ? key : 0;
}

KWPianoKeyboard::KWPianoKeyboard(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Key 1, the default bottom key, starts selected so the default single mode holds one key.
    m_flags[1] = true;
    m_selected = {1};
    resize(200, 53);
    ApplyBounds();
}

int KWPianoKeyboard::BottomOffset() const
{
    // Pixel x, from note 0, of the bottom key's white column (the white key under it if the bottom
    // key is black); painting and hit tests subtract it.
    return KWPianoWhiteIndex(KWPianoWhiteAtOrBelow(m_bottomKey)) * m_metrics.whiteWidth;
}

bool KWPianoKeyboard::Shown(int key) const
{
    return key >= m_bottomKey && key <= std::min(m_bottomKey + m_keyRange, kPianoHighestKey);
}

int KWPianoKeyboard::KeyAt(int x, int y) const
{
    return KWPianoKeyAt(x, y, width(), m_metrics, m_bottomKey, m_keyRange);
}

QRect KWPianoKeyboard::KeyRect(int key) const
{
    if (!Shown(key) || m_metrics.whiteWidth <= 0) return {};
    const int w = m_metrics.whiteWidth;
    if (KWPianoIsBlack(key)) {
        // Octave edge plus the octave's columns, one pixel past the frame: key 1 at white width 8
        // starts at 4 + 0 + 1 = 5 and spans 7 by 29 pixels.
        const int left = m_metrics.leftEdges[key % 12] + key / 12 * 7 * w + 1 - BottomOffset();
        return {left, 1, m_metrics.blackWidth, m_metrics.blackHeight - 1};
    }
    // One pixel wider than the column, so neighbouring white keys share their outline.
    return {1 + KWPianoWhiteIndex(key) * w - BottomOffset(), 1, w + 1, height() - 1};
}

void KWPianoKeyboard::SelectKey(int key)
{
    // Out-of-range and already selected keys are ignored, so the list never holds duplicates.
    if (key < 1 || key > kPianoHighestKey || m_flags[key]) return;
    m_flags[key] = true;
    // Inserting at the lower bound keeps m_selected ascending.
    m_selected.insert(std::lower_bound(m_selected.begin(), m_selected.end(), key), key);
    update();
}

void KWPianoKeyboard::DeselectKey(int key)
{
    if (key < 1 || key > kPianoHighestKey || !m_flags[key]) return;
    m_flags[key] = false;
    m_selected.erase(std::find(m_selected.begin(), m_selected.end(), key));
    update();
}

void KWPianoKeyboard::ClearSelectedKeys()
{
    m_flags.fill(false);
    m_selected.clear();
    update();
}

bool KWPianoKeyboard::IsKeySelected(int key) const
{
    return key >= 1 && key <= kPianoHighestKey && m_flags[key];
}

int KWPianoKeyboard::GetSelectedKeys(int i) const
{
    return i >= 0 && i < GetSelectedKeysCount() ? m_selected[i] : 0;
}

int KWPianoKeyboard::GetSelectedKey() const { return m_selected.size() == 1 ? m_selected.front() : 0; }

void KWPianoKeyboard::SetSelectedKey(int key)
{
    // With several keys selected this is ignored instead of dropping the others.
    if (key < 1 || key > kPianoHighestKey || m_selected.size() > 1) return;
    MakeOnlySelected(key);
}

void KWPianoKeyboard::MakeOnlySelected(int key)
{
    // Returns early when the key is already the only one, avoiding a repaint; an out-of-range key
    // leaves nothing selected, since SelectKey ignores it.
    if (m_selected.size() == 1 && m_selected.front() == key) return;
    ClearSelectedKeys();
    SelectKey(key);
}

void KWPianoKeyboard::SetBottomKey(int key)
{
    if (key < 1 || key > kPianoHighestKey) return;
    // The list is ascending, so removing its front until it reaches the new bottom drops exactly
    // the keys below; keys above the shown range stay selected.
    m_bottomKey = key;
    while (!m_selected.empty() && m_selected.front() < key) DeselectKey(m_selected.front());
    // Single mode keeps one key selected, so the bottom key takes over when all were below it.
    if (m_inputMode == kbSingle && m_selected.empty()) SelectKey(key);
    update();
}

void KWPianoKeyboard::SetKeyRange(int range)
{
    // Negative ranges become 0; with AutoSize the range is then trimmed to a white key and the
    // width refitted.
    m_keyRange = std::max(0, range);
    if (m_autoSize) ApplyBounds();
    update();
}

void KWPianoKeyboard::SetAutoSize(bool b)
{
    m_autoSize = b;
    if (b) ApplyBounds();
}

void KWPianoKeyboard::SetInputMode(KWQLKeyboardMode mode)
{
    if (mode == m_inputMode) return;
    m_inputMode = mode;
    // Momentary starts with nothing held; single keeps the lowest selected key, or the bottom key
    // when none is; multiple keeps the selection unchanged.
    if (mode == kbMomentary) {
        ClearSelectedKeys();
    } else if (mode == kbSingle) {
        MakeOnlySelected(m_selected.empty() ? m_bottomKey : m_selected.front());
    }
    update();
}

void KWPianoKeyboard::SetBounds(int left, int top, int width, int height)
{
    // The guard makes ApplyBounds skip any resizeEvent raised inside setGeometry; it then runs
    // once on the final geometry.
    m_applying = true;
    setGeometry(left, top, width, height);
    m_applying = false;
    ApplyBounds();
}

void KWPianoKeyboard::ApplyBounds()
{
    // Re-entry guard: resize() below raises resizeEvent, which calls back here.
    if (m_applying) return;
    m_applying = true;
    m_metrics = KWPianoKeyMetrics(height());
    if (m_autoSize) {
        const KWPianoAutoSize a = KWPianoAutoBounds(m_bottomKey, m_keyRange, m_metrics.whiteWidth);
        m_keyRange = a.keyRange;
        if (a.width != width()) resize(a.width, height());
    }
    SetBottomKey(m_bottomKey);
    m_applying = false;
}

void KWPianoKeyboard::resizeEvent(QResizeEvent* event)
{
    ApplyBounds();
    QWidget::resizeEvent(event);
}

void KWPianoKeyboard::Changed()
{
    if (OnChange) OnChange(this);
}

void KWPianoKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int W = width(), H = height();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const int top = std::min(m_bottomKey + m_keyRange, kPianoHighestKey);
    if (m_metrics.whiteWidth > 0) {
        const QColor selected = pal.color(QPalette::Highlight);
        for (int pass = 0; pass < 2; ++pass) {  // white keys, then the black keys over them
            for (int key = m_bottomKey; key <= top; ++key) {
                if (KWPianoIsBlack(key) != (pass == 1)) continue;
                const QRect r = KeyRect(key);
                // Keys of one colour advance left to right, so once one starts past the right edge
                // none after it is visible.
                if (r.left() >= W) break;
                if (r.isEmpty()) continue;
                p.fillRect(r, m_flags[key] ? selected : (pass == 0 ? QColor(Qt::white) : QColor(Qt::black)));
                KWDrawBevel(p, r, Qt::black, Qt::black);
            }
        }
    }
    KWDrawBevel(p, rect(), pal.color(QPalette::Mid), pal.color(QPalette::Light));
    KWLineTo(p, W - 2, 1, W - 2, H - 1, pal.color(QPalette::Button));
    KWLineTo(p, 1, H - 2, W - 2, H - 2, pal.color(QPalette::Button));
}

void KWPianoKeyboard::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    const int key = KeyAt(pt.x(), pt.y());
    // Presses off every shown key do nothing, not even OnMouseDown.
    if (key == 0) return;
    switch (m_inputMode) {
    case kbMomentary:
        SelectKey(key);
        m_heldKey = key;
        break;
    case kbSingle: MakeOnlySelected(key); break;
    case kbMultiple:
        if (IsKeySelected(key)) DeselectKey(key);
        else SelectKey(key);
        break;
    }
    // Any button changes keys, but only the left one starts gliding.
    if (event->button() == Qt::LeftButton) m_gliding = true;
    // Fires on every press on a key, even when the selection ends unchanged, as in single mode on
    // the selected key.
    Changed();
    KWRaiseMouse(OnMouseDown, this, event);
}

void KWPianoKeyboard::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    const int key = KeyAt(pt.x(), pt.y());
    // Moves off every key raise no OnMouseMove.
    if (key == 0) return;
    // While gliding in momentary or single mode the selection follows the pointer onto each
    // unselected key; multiple mode never toggles by dragging.
    if (m_gliding && m_inputMode != kbMultiple && !IsKeySelected(key)) {
        MakeOnlySelected(key);
        if (m_inputMode == kbMomentary) m_heldKey = key;
        Changed();
    }
    KWRaiseMouse(OnMouseMove, this, event);
}

void KWPianoKeyboard::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) m_gliding = false;
    // A momentary key is let go wherever the mouse is released, so that no key stays held.
    if (m_inputMode == kbMomentary && m_heldKey != 0) {
        DeselectKey(m_heldKey);
        m_heldKey = 0;
        Changed();
    }
    // OnMouseUp and OnClick are raised only for releases over a shown key.
    if (KeyAt(pt.x(), pt.y()) == 0) return;
    KWRaiseMouse(OnMouseUp, this, event);
    if (event->button() == Qt::LeftButton && OnClick) OnClick(this);
}
