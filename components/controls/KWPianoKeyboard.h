#pragma once

#include <QWidget>

#include <array>
#include <vector>

#include "KWControlEvents.h"

enum KWQLKeyboardMode { kbMomentary, kbSingle, kbMultiple };

// Geometry of the piano keyboard. Keys are MIDI note numbers; a multiple of 12 is a C. Key 0 means
// no key.

inline constexpr int kPianoHighestKey = 127;

struct KWPianoMetrics {
    int whiteWidth = 0;              // pixels
    int blackWidth = 0;              // pixels, always odd
    int blackHeight = 0;             // pixels
    std::array<int, 12> leftEdges{};  // x of each semitone's key within one octave
};
// Key sizes for a control height: the white width 17.3% and the black height 60% of the height less 2,
// the black width three quarters of the white width, made odd.
KWPianoMetrics KWPianoKeyMetrics(int height);
// Whether a key is a black one.
bool KWPianoIsBlack(int key);
// The white key at or below a key.
int KWPianoWhiteAtOrBelow(int key);
// The count of white keys below a key's white key on a keyboard starting at note 0.
int KWPianoWhiteIndex(int key);
// With AutoSize: the key range shortened to end on a white key (at most key 127), and the width.
struct KWPianoAutoSize {
    int keyRange = 0;
    int width = 0;
};
KWPianoAutoSize KWPianoAutoBounds(int bottomKey, int keyRange, int whiteWidth);
// The key under a point, or 0: only keys shown (bottomKey .. bottomKey + keyRange, at most 127) count.
int KWPianoKeyAt(int x, int y, int width, const KWPianoMetrics& m, int bottomKey, int keyRange);

// A piano keyboard over a range of note numbers on which the user picks keys: held while the button
// is down (momentary), one at a time (single) or any set toggled on and off (multiple). The key sizes
// follow the control's height, and with AutoSize the width follows the key range.
class KWPianoKeyboard : public QWidget {
    Q_OBJECT

public:
    explicit KWPianoKeyboard(QWidget* parent = nullptr);

    void SelectKey(int key);    // 1 .. 127; no OnChange
    void DeselectKey(int key);  // no OnChange
    void ClearSelectedKeys();
    bool IsKeySelected(int key) const;
    int GetSelectedKeysCount() const { return static_cast<int>(m_selected.size()); }
    int GetSelectedKeys(int i) const;  // ascending; 0 outside 0 .. count - 1
    int GetSelectedKey() const;        // the key when exactly one is selected, else 0
    void SetSelectedKey(int key);      // only while at most one key is selected

    int GetBottomKey() const { return m_bottomKey; }
    void SetBottomKey(int key);  // 1 .. 127, else ignored; deselects the keys below it
    int GetKeyRange() const { return m_keyRange; }
    void SetKeyRange(int range);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool b);
    KWQLKeyboardMode GetInputMode() const { return m_inputMode; }
    void SetInputMode(KWQLKeyboardMode mode);

    // Moves and sizes the control; with AutoSize the width follows the key range.
    void SetBounds(int left, int top, int width, int height);
    const KWPianoMetrics& Metrics() const { return m_metrics; }
    int KeyAt(int x, int y) const;
    // The rectangle a shown key is painted in (empty for a key not shown).
    QRect KeyRect(int key) const;

    KWControlNotify OnChange;
    KWControlNotify OnClick;
    KWControlMouse OnMouseDown;
    KWControlMouse OnMouseMove;
    KWControlMouse OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyBounds();
    void MakeOnlySelected(int key);
    bool Shown(int key) const;
    int BottomOffset() const;
    void Changed();

    int m_bottomKey = 1;
    int m_keyRange = 64;
    bool m_autoSize = false;
    std::array<bool, kPianoHighestKey + 1> m_flags{};  // by key
    std::vector<int> m_selected;                       // ascending
    KWQLKeyboardMode m_inputMode = kbSingle;
    KWPianoMetrics m_metrics;
    int m_heldKey = 0;      // the key a momentary press holds
    bool m_gliding = false;  // the left button is held since a press on a key
    bool m_applying = false;
};
