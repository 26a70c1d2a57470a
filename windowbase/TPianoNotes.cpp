/*
 * Runs the note picker. PickNoteFromKeyboard builds a TPianoNotes popup and lets ShowKeys set up
 * the keyboard and size the window to it. It then places the window centred on the requested
 * point, kept on the screen PianoNotesScreen finds, and runs it modally. The keyboard's change
 * callback keeps the name panel in step with the selected key, and its mouse-up callback ends the
 * run with that key. Cancel, Escape and closing go through reject and return kCancelled.
 */
#include "TPianoNotes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <memory>

#include "DQNoteFormatting.h"
#include "KWPianoKeyboard.h"
#include "KWToolWindowFrame.h"

namespace {

const QString kCaption = QStringLiteral("Select A Note...");
constexpr int kFontPixels = 11;
constexpr int kKeyboardHeight = 65;
// The panel row starts two pixels below the 65-pixel keyboard.
constexpr int kPanelTop = 67;
constexpr int kRowHeight = 21;
constexpr int kPanelWidth = 41;
// The button starts two pixels right of the 41-pixel panel.
constexpr int kButtonLeft = 43;
constexpr int kButtonShorter = 42;  // the Cancel button is this much narrower than the keyboard
constexpr int kWindowWider = 7;     // the window is this much wider than the keyboard

// Distance from a point to a rectangle, 0 inside it; long long, so far-off points cannot overflow.
long long DistanceSquared(QPoint p, const QRect& r)
{
    // Along each axis this is the gap to the nearer edge, with right() and bottom() as the last
    // pixels inside.
    const long long dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const long long dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

// Centres a window of `length` on `centre` along one axis, then moves it onto [from, from + span):
// first off the low edge, else off the high edge.
int PlaceAlong(int centre, int length, int from, int span)
{
    // Half the length, truncated. A 390-pixel window on centre 100 starts at -95 and, on a span
    // from 0, is moved to 0. On centre 1900 in a 1920-pixel span it starts at 1705, ends past
    // 1920, and is moved to 1530.
    const long long start = static_cast<long long>(centre) - length / 2;
    long long placed = start;
    if (start < from) placed = from;
    else if (start + length > static_cast<long long>(from) + span) placed = static_cast<long long>(from) + span - length;
    // The long long result is clamped back into the int range.
    return static_cast<int>(std::clamp<long long>(placed, INT_MIN, INT_MAX));
}

}  // namespace

QString PianoNoteCaption(int key)
{
    // 0 (no single key selected) and any number outside the keyboard get an empty caption.
    if (key < 1 || key > kPianoHighestKey) return {};
    return QString::fromStdString(NoteNumberToName(key));
}

QPoint PianoNotesPosition(QPoint centre, QSize size, const QRect& screen)
{
    return {PlaceAlong(centre.x(), size.width(), screen.left(), screen.width()),
            PlaceAlong(centre.y(), size.height(), screen.top(), screen.height())};
}

QRect PianoNotesScreen(QPoint point)
{
    if (QScreen* on = QGuiApplication::screenAt(point)) return on->geometry();
    QRect nearest;
    long long best = -1;
    for (QScreen* s : QGuiApplication::screens()) {
        const long long d = DistanceSquared(point, s->geometry());
        // Ties keep the screen listed first; with no screens the result stays an empty QRect.
        if (best < 0 || d < best) {
            best = d;
            nearest = s->geometry();
        }
    }
    return nearest;
}

TPianoNotes::TPianoNotes(QWidget* parent) : QDialog(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("PianoNotes"));
    setWindowTitle(kCaption);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    const QPoint o = ClientOrigin();

    Keyboard = new KWPianoKeyboard(this);
    Keyboard->setObjectName(QStringLiteral("Keyboard"));
    // Starting layout. ShowKeys later sets the real key range and resizes the window and the
    // button to the keyboard's width.
    Keyboard->SetBounds(o.x(), o.y(), 383, kKeyboardHeight);
    Keyboard->SetBottomKey(12);
    Keyboard->SetKeyRange(65);
    Keyboard->SetSelectedKey(12);
    Keyboard->SetAutoSize(true);
    Keyboard->OnChange = [this](QObject*) { KeyboardChange(); };
    Keyboard->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { KeyboardMouseUp(); };

    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(o.x(), o.y() + kPanelTop, kPanelWidth, kRowHeight);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setAlignment(Qt::AlignCenter);

    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(o.x() + kButtonLeft, o.y() + kPanelTop, 340, kRowHeight);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setAutoDefault(false);  // Enter picks nothing and cancels nothing
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // 390 x 110 pixels: the 383-pixel keyboard plus 1 plus both frames wide; frame, caption,
    // client and frame high.
    setFixedSize(383 + 1 + 2 * kFrame, kFrame + kCaptionHeight + kClientHeight + kFrame);
    FormCreate();
}

void TPianoNotes::ShowKeys(int selectedKey, int bottomKey, int keyRange)
{
    Keyboard->SetBottomKey(bottomKey);
    Keyboard->SetKeyRange(std::clamp(keyRange, 0, kPianoHighestKey));  // more keys than there are shows all
    if (selectedKey >= 1 && selectedKey <= kPianoHighestKey)
        Keyboard->SetSelectedKey(selectedKey);
    else
        Keyboard->ClearSelectedKeys();  // not a key: none is shown selected, and no name
    // The name is read back from the keyboard's own selection, so it is empty after
    // ClearSelectedKeys.
    Panel2->setText(PianoNoteCaption(Keyboard->GetSelectedKey()));
    // The width is read after the keys are set, so the window and button follow the new key range;
    // the height is kept.
    const int width = Keyboard->width();
    setFixedSize(width + kWindowWider, height());
    Button1->resize(width - kButtonShorter, Button1->height());
}

// Fills the name panel for the starting selection.
void TPianoNotes::FormCreate() { KeyboardChange(); }

void TPianoNotes::KeyboardChange() { Panel2->setText(PianoNoteCaption(Keyboard->GetSelectedKey())); }

void TPianoNotes::KeyboardMouseUp()
{
    // A release that leaves no single key selected keeps the picker open.
    const int key = Keyboard->GetSelectedKey();
    // done ends exec with the note number as its result.
    if (key != 0) done(key);
}

void TPianoNotes::Button1Click() { reject(); }

void TPianoNotes::reject() { done(kCancelled); }

void TPianoNotes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    KWPaintToolWindowEdge(p, rect(), palette());
    // The caption strip sits inside the frame, one pixel shorter than kCaptionHeight.
    const QRect strip(kFrame, kFrame, width() - 2 * kFrame, kCaptionHeight - 1);
    KWPaintToolCaption(p, strip, strip, windowTitle(), true, palette());
}

int PickNoteFromKeyboard(int x, int y, int selectedKey, int bottomKey, int keyRange)
{
    // The dialog has no parent; the unique_ptr deletes it once exec has returned the result.
    auto form = std::make_unique<TPianoNotes>();
    // ShowKeys runs before placing, so the position is worked out from the final window size.
    form->ShowKeys(selectedKey, bottomKey, keyRange);
    const QPoint at(x, y);
    form->move(PianoNotesPosition(at, form->size(), PianoNotesScreen(at)));
    return form->exec();
}
