#include "TFloatingWindowParent.h"

#include <QKeyEvent>

#include "KWStayAbove.h"

TFloatingWindowParent::TFloatingWindowParent(QWidget* hostForm)
    : QWidget(hostForm, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), HostForm(hostForm)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    // A floating bar stays above its form, also when the form is mapped or maximised after it.
    if (hostForm) new KWStayAbove(this, hostForm);
}

TFloatingWindowParent::~TFloatingWindowParent()
{
    FDestroying = true;
    // The floating bar looks at its parent while it is destroyed: delete it while this object is
    // still a floating parent, not later from QWidget's destructor.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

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
