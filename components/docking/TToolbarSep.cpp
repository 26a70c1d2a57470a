/*
 * Paints a toolbar separator as a dark-and-light line pair, or nothing when Blank, and asks the
 * parent toolbar to lay out again when either length changes. The constructor goes through
 * SetParent, so a parent that is not a TCustomToolbar throws there.
 */
#include "TToolbarSep.h"

#include "ComponentExceptions.h"
#include "TCustomToolbar.h"
#include "TDock.h"

#include <QPainter>

#include <algorithm>

TToolbarSep::TToolbarSep(QWidget* parent) : QWidget(nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(6, 22);
    SetParent(parent);
}

void TToolbarSep::SetParent(QWidget* parent)
{
    if (parent && !qobject_cast<TCustomToolbar*>(parent))
        throw EInvalidOperation("TToolbarSep can only be placed on a TToolbar");
    QWidget::setParent(parent);
    // A widget given a parent after construction stays hidden until shown, so it is shown here.
    if (parent) show();
}

void TToolbarSep::SetBlank(bool value)
{
    if (FBlank == value) return;
    FBlank = value;
    update();
}

void TToolbarSep::SetSizeHorz(int value)
{
    // Zero or negative lengths become 1, and an unchanged value skips the relayout.
    value = std::max(1, value);
    if (FSizeHorz == value) return;
    FSizeHorz = value;
    RelayoutParent();
}

void TToolbarSep::SetSizeVert(int value)
{
    value = std::max(1, value);
    if (FSizeVert == value) return;
    FSizeVert = value;
    RelayoutParent();
}

void TToolbarSep::RelayoutParent()
{
    if (auto* bar = qobject_cast<TCustomToolbar*>(parentWidget())) bar->RelayoutBar();
}

void TToolbarSep::paintEvent(QPaintEvent*)
{
    if (FBlank || width() == 0) return;
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    auto* bar = qobject_cast<TCustomToolbar*>(parentWidget());
    // The line runs across the row: horizontal in a vertical dock, vertical elsewhere, including
    // on an undocked bar. With width 6 the vertical pair falls in columns 2 and 3.
    const bool vertical = bar && bar->DockedTo() && bar->DockedTo()->Axis() == daVertical;
    if (vertical) {
        p.fillRect(0, height() / 2 - 1, width(), 1, shadow);
        p.fillRect(0, height() / 2, width(), 1, highlight);
    } else {
        p.fillRect(width() / 2 - 1, 0, 1, height(), shadow);
        p.fillRect(width() / 2, 0, 1, height(), highlight);
    }
}
