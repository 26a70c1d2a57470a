/*
 * A frameless, zero-sized tool window that is shown without taking activation or focus and, on a
 * bare Esc, hands activation and keyboard focus back to the form it was made with.
 */
#include "TFloatingWindowParent.h"

#include <QKeyEvent>

TFloatingWindowParent::TFloatingWindowParent(QWidget* hostForm)
    : QWidget(hostForm, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), HostForm(hostForm)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
}

// The flag is set while the derived object still exists, before the QWidget base destructor runs
// and destroys the child widgets.
TFloatingWindowParent::~TFloatingWindowParent() { FDestroying = true; }

void TFloatingWindowParent::keyPressEvent(QKeyEvent* event)
{
    // Esc in a floating bar hands the keyboard back to its form.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0 &&
        HostForm) {
        HostForm->activateWindow();
        HostForm->setFocus();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
