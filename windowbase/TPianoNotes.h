#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class KWPianoKeyboard;
class QLabel;
class QPushButton;

// Lets the user pick a note on a piano keyboard in a small popup centred on the screen point (x, y):
// the key clicked is returned (its note number), or -1 when the user cancels (Cancel, Escape, a
// click outside the popup, or a close by the window manager). `selectedKey` is shown selected when it
// is a key of the keyboard (1 .. 127), else no key is; the keyboard shows `keyRange` keys from
// `bottomKey` up, as wide as they need. UI thread; runs a modal event loop.
int PickNoteFromKeyboard(int x, int y, int selectedKey, int bottomKey, int keyRange);

// The note name the picker shows for a key: "c5" for 60, "c#5" for 61; nothing for 0 (no single
// key selected) or for any number that is not a key of the keyboard, such as a note computed from a
// frequency of 0, NaN or below 8 Hz.
QString PianoNoteCaption(int key);

// Where a picker window of `size` goes for the screen point `centre`: centred on it (halves
// truncated), then moved onto `screen` where it sticks out, the left and top edges first.
QPoint PianoNotesPosition(QPoint centre, QSize size, const QRect& screen);
// The geometry of the screen `point` is on, or of the screen nearest to it when it is on none.
QRect PianoNotesScreen(QPoint point);

// "Select A Note...": the popup of PickNoteFromKeyboard, a keyboard above a panel with the selected
// note's name and a Cancel button, framed and captioned like a small tool window. Its result is the
// key clicked, or -1.
class TPianoNotes : public QDialog {
    Q_OBJECT

public:
    static constexpr int kFrame = 3;             // frame around the client area, pixels
    static constexpr int kCaptionHeight = 16;    // caption strip above it, pixels
    static constexpr int kClientHeight = 88;
    static constexpr int kCancelled = -1;

    explicit TPianoNotes(QWidget* parent = nullptr);

    // Shows the keys from `bottomKey` on (`keyRange` of them) with `selectedKey` selected, and sizes
    // the window and the Cancel button to the keyboard's width.
    void ShowKeys(int selectedKey, int bottomKey, int keyRange);
    // The client area's origin in the window (below the caption, inside the frame).
    static QPoint ClientOrigin() { return {kFrame, kFrame + kCaptionHeight}; }

    void reject() override;  // Cancel, Escape and closing all end the run with -1

    KWPianoKeyboard* Keyboard;
    QLabel* Panel2;  // the selected note's name
    QPushButton* Button1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    void KeyboardChange();
    void KeyboardMouseUp();
    void Button1Click();
};
