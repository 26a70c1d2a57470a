/*
 * Builds the start-up splash window: a raised white panel that holds the centred picture and the
 * version label, a single-shot timer started in the constructor, and a position centred on the
 * primary screen. ShowAndPaint makes it visible and painted at once, and StayAbove keeps it over a
 * given window. When the timer fires, the OnHide callback, if one is set, decides what happens
 * next, since the form does not hide itself.
 */
#include "TSplashForm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "KWStayAbove.h"
#include "PXArtwork.h"
#include "PXVersion.h"

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SplashForm");
    setWindowTitle("Tessivox");
    setFixedSize(kClientWidth, kClientHeight);
    // Showing the splash does not take the focus from the windows being created.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    panel->setGeometry(0, 0, kClientWidth, kClientHeight);
    Panel1 = panel;

    const QImage picture = PXArtwork::SplashPicture();
    Image1 = new QLabel(panel);
    Image1->setPixmap(QPixmap::fromImage(picture));
    // The picture is centred and lifted by 4 pixels. For a 550 by 280 picture this gives (565 -
    // 550) / 2 = 7 across and (297 - 280) / 2 - 4 = 4 down.
    Image1->setGeometry((kClientWidth - picture.width()) / 2, (kClientHeight - picture.height()) / 2 - 4,
                        picture.width(), picture.height());

    VersionLabel = new QLabel(kVersionText, panel);
    VersionLabel->adjustSize();
    VersionLabel->move(9, kClientHeight - VersionLabel->height() - 1);

    HideSplashTimer = new QTimer(this);
    HideSplashTimer->setInterval(kHideInterval);
    HideSplashTimer->setSingleShot(true);
    connect(HideSplashTimer, &QTimer::timeout, this, [this] { HideSplashTimerTimer(); });
    HideSplashTimer->start();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

void TSplashForm::ShowAndPaint()
{
    show();
    raise();
    repaint();
    // Pending paint events are delivered now, while user input is left queued, so the splash
    // appears before the slow start-up work that follows.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::StayAbove(QWidget* window)
{
    // A null window is ignored, and nothing is raised.
    if (!window) return;
    new KWStayAbove(this, window);
    raise();
}

void TSplashForm::HideSplashTimerTimer()
{
    HideSplashTimer->stop();
    if (OnHide) OnHide();
}
