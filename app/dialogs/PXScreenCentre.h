#pragma once

class QWidget;

// Puts a top-level window in the middle of the available area of the screen it is on (the primary
// screen before it has one), whatever window opened it. UI thread.
void PXCentreOnScreen(QWidget& window);
