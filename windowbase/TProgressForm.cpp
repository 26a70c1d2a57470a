#include "TProgressForm.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <xcb/xcb.h>

#include "KWWindowPlace.h"
#include "TAnimate.h"

namespace {
constexpr int kClientWidth = 374;
constexpr int kClientHeight = 136;
// The longest Start waits for the X server to give the window the keyboard.
constexpr int kFocusLimitMs = 2000;

// Notes when the X server gives the keyboard focus to one window (not merely to the window under
// the pointer).
class XFocusArrival : public QAbstractNativeEventFilter {
public:
    explicit XFocusArrival(WId window) : window(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_FOCUS_IN) return false;
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        if (focus->event == window && focus->detail != XCB_NOTIFY_DETAIL_POINTER) arrived = true;
        return false;
    }

    bool arrived = false;

private:
    WId window;
};

}  // namespace

std::vector<QRect> ProgressBlocks(int width, int height, double progress)
{
    std::vector<QRect> blocks;
    const double limit = (width / 8) * progress;
    for (int i = 0; i < limit; ++i) blocks.emplace_back(1 + 8 * i, 1, 6, height - 2);
    return blocks;
}

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    // While the work runs, only this window takes input: the document being worked on must not
    // change or close under it. Set while hidden, so that every hide releases the other windows.
    setWindowModality(Qt::ApplicationModal);
    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);

    Animate1 = new TAnimate(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->SetAutoSize(false);
    Animate1->setGeometry((kClientWidth - 256) / 2, 8, 256, 32);
    Animate1->SetRepetitions(-1);
    Animate1->SetStopFrame(27);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 50, kClientWidth - 32, 16);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 68, kClientWidth - 32, 16);
    Label2->setTextFormat(Qt::PlainText);
    Label1->setTextFormat(Qt::PlainText);

    ProgressBarPanel = new QFrame(this);
    ProgressBarPanel->setObjectName(QStringLiteral("ProgressBarPanel"));
    ProgressBarPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgressBarPanel->setLineWidth(1);
    ProgressBarPanel->setGeometry(16, 100, 285, 13);
    PaintBox1 = new QWidget(ProgressBarPanel);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(1, 1, 283, 11);
    PaintBox1->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(kClientWidth - 16 - 57, 94, 57, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TProgressForm::Start()
{
    progress = 0.0f;
    cancelRequested = false;
    show();
    raise();
    WaitUntilFocused();
    PaintBox1->repaint();
    repaint();
    try {
        Animate1->SetResName(QStringLiteral("FileGenerationAvi"));
        Animate1->SetActive(true);
    } catch (...) {
        // Without its clip the window still shows the progress.
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressForm::WaitUntilFocused()
{
    // Showing a modal window asks the window manager to activate it, and the program takes that
    // request, which it also receives, as the window having the keyboard. Hidden again before the
    // window manager acted (a short job on a busy machine), the window would stay the program's
    // focus window, and every key would go to it, while the server keeps the keyboard with the
    // window below: with no change of the server's focus, nothing would correct it. A window that
    // really had the keyboard gives it back through the server when it hides. So the work starts
    // once the server's focus has arrived.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    XFocusArrival focus(winId());
    QCoreApplication::instance()->installNativeEventFilter(&focus);
    QElapsedTimer waited;
    waited.start();
    QTimer limit;  // an event to end the wait at the latest
    limit.setSingleShot(true);
    limit.start(kFocusLimitMs);
    while (!focus.arrived && waited.elapsed() < kFocusLimitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::instance()->removeNativeEventFilter(&focus);
}

void TProgressForm::SetProgress(float fraction)
{
    progress = fraction;
    if (isVisible()) PaintBox1->repaint();
    if (fraction >= 1.0f) Animate1->SetActive(false);
}

void TProgressForm::Finish()
{
    Animate1->SetActive(false);
    hide();
}

void TProgressForm::Button1Click() { cancelRequested = true; }

void TProgressForm::closeEvent(QCloseEvent* event)
{
    cancelRequested = true;
    event->ignore();
}

// Escape asks to cancel like the button; the caller hides the window.
void TProgressForm::reject() { cancelRequested = true; }

bool TProgressForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBox1 && event->type() == QEvent::Paint) {
        PaintBox1Paint();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TProgressForm::PaintBox1Paint()
{
    QPainter p(PaintBox1);
    const QColor highlight = palette().color(QPalette::Highlight);
    for (const QRect& r : ProgressBlocks(PaintBox1->width(), PaintBox1->height(), progress)) p.fillRect(r, highlight);
}
