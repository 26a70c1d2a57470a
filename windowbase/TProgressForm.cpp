#include "TProgressForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "KWWindowPlace.h"
#include "TAnimate.h"

namespace {
constexpr int kClientWidth = 374;
constexpr int kClientHeight = 136;
// The longest Start waits for the window to come up on the screen.
constexpr int kShowingLimitMs = 2000;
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
    WaitUntilShown();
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

void TProgressForm::WaitUntilShown()
{
    // Showing a window asks the window system to map it and, for a modal window, to activate it
    // once the map is reported. A short job would hide the window again before that report
    // arrives, and the platform would then carry out the activation for the hidden window: the
    // program would take it as its active window and send every key there, while the window
    // system keeps the keyboard with the window below, so no later focus change corrects it. So
    // the work starts once the window is on the screen and the program's focus window.
    const auto shown = [this] {
        const QWindow* window = windowHandle();
        return !window || (window->isExposed() && QGuiApplication::focusWindow() == window);
    };
    QElapsedTimer waited;
    waited.start();
    QTimer limit;  // an event to end the wait at the latest
    limit.setSingleShot(true);
    limit.start(kShowingLimitMs);
    while (!shown() && waited.elapsed() < kShowingLimitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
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
