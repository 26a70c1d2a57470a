/*
 * A Qt widget that shows one contraption's controls inside a scrolling pane, under a draggable
 * header that holds preset, help and close buttons. Controls are tied to entries of the signal
 * processor's property table through binding objects. The form owns these bindings and indexes
 * them by property index, by widget and in a flat vector. Changes either update a control at once
 * or set atomic flags, which FlushPendingUpdates later turns into control updates and notify
 * events. An event filter on every descendant widget raises the form on a click and turns a
 * right-click into a parameter menu. The menu's target is resolved from the widget, and its
 * entries are enabled from the property's type and what the window host allows. Present must
 * supply a form state before placing, position storing and closing do anything, and a form joins
 * the module-wide open list only if it was built with a contraption.
 */
#include "TContraptionForm.h"

#include <QAction>
#include <QCheckBox>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <set>

#include "DQProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWBevel.h"
#include "KWFlatButton.h"
#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "PXCaptionLayout.h"
#include "PXContraption.h"
#include "PXContraptionWindowHost.h"
#include "PXPropertyControllerTable.h"
#include "PXValueHintWindow.h"
#include "TContraptionFormState.h"
#include "TPatternedScrollBox.h"
#include "TPresetMenuForm.h"

namespace {

// A function-local static is built on first use, so it exists before any form registers. It holds
// non-owning pointers: constructors add forms and destructors erase them.
std::vector<TContraptionForm*>& OpenForms()
{
    static std::vector<TContraptionForm*> forms;
    return forms;
}

// Width of the header's button strip. It matches the rightmost button, the close button, which
// starts at x 41 and is 15 wide: 41 + 15 = 56.
constexpr int kControlsPanelWidth = 56;

// Whether a property of this kind can have a controller (MIDI, modulation, automation).
bool HasControllerKind(const DQPropertyInfo* info)
{
    // A null info or a property without a range is rejected first. After that, any type tag
    // numbered at or below RangeType counts as controllable.
    if (!info || !info->HasRange()) return false;
    const uint16_t tag = info->GetTypeTag();
    return tag <= DQProperty::RangeType;
}

}  // namespace

const std::vector<TContraptionForm*>& OpenContraptionForms() { return OpenForms(); }

void FlushAllContraptionForms()
{
    // A refresh may open or close nothing, but walk a copy all the same.
    const std::vector<TContraptionForm*> forms = OpenForms();
    for (TContraptionForm* form : forms) {
        // Each form from the copy is checked against the live list before flushing. A form
        // destroyed during an earlier form's flush is therefore skipped instead of being
        // dereferenced.
        if (std::find(OpenForms().begin(), OpenForms().end(), form) != OpenForms().end()) form->FlushPendingUpdates();
    }
}

TContraptionForm::TContraptionForm(PXContraption* contraption_, QSize clientSize, const QString& caption)
    : QWidget(nullptr), contraption(contraption_)
{
    setObjectName(QStringLiteral("ContraptionForm"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("ContraptionForm") : caption);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // The client size grows by kFrame on every side before snapping, so a 200×120 client starts as
    // (200 + 2·kFrame)×(120 + 2·kFrame) and the raised edge sits outside the client area.
    resize(SnapFormBounds(QRect(QPoint(), clientSize + QSize(2 * kFrame, 2 * kFrame)), 0, 0).size());
    // Header and menu are built before the contraption check, so even a form without a contraption
    // has every widget pointer the other methods use.
    BuildHeader();
    BuildParameterMenu();
    // Without a contraption the constructor stops here. byIndex stays empty, no value hint exists,
    // and the form never enters the open list, so FlushAllContraptionForms never reaches it.
    if (!contraption) {
        QMessageBox::critical(nullptr, QStringLiteral("Bug Report Time!"),
                              QStringLiteral("A contraption form has been created without an associated contraption."),
                              QMessageBox::Ok);
        return;
    }
    // One slot per table entry, with a negative count clamped to zero. This gives PropertyChanged
    // a direct index-to-binding lookup instead of a map search.
    if (const DQPropertyTable* table = Table()) byIndex.assign(static_cast<size_t>(std::max(0, table->GetCount())), nullptr);
    // Created without a parent, so the destructor deletes it by hand.
    valueHint = new PXValueHintWindow;
    OpenForms().push_back(this);
}

TContraptionForm::~TContraptionForm()
{
    // The final position is written back only when Present supplied a state. The state is told of
    // the close only when a contraption exists.
    if (formState) {
        StorePosition(formState->top, formState->left);
        if (contraption) formState->FormClosed();
    }
    auto& forms = OpenForms();
    // Erase-remove drops every entry for this form, so no dangling pointer stays in the list.
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    delete valueHint;
}

DQSignalProcessor* TContraptionForm::SignalProcessor() const
{
    return contraption ? contraption->GetSignalProcessor() : nullptr;
}

DQPropertyTable* TContraptionForm::Table() const
{
    DQSignalProcessor* p = SignalProcessor();
    return p ? p->GetPropertyTable() : nullptr;
}

// ---- header and menu ----------------------------------------------------------------------------

void TContraptionForm::BuildHeader()
{
    // The header panel forwards presses and moves to HeaderPress and HeaderMove, which implement
    // dragging the form by its header.
    _PXHeaderPanel = new TContraptionHeaderPanel(this);
    _PXHeaderPanel->setObjectName(QStringLiteral("_PXHeaderPanel"));
    _PXHeaderPanel->OnMouseDown = [this](QPoint p) { HeaderPress(p); };
    _PXHeaderPanel->OnMouseMove = [this](QPoint p) { HeaderMove(p); };

    _PXBevel1 = new QFrame(_PXHeaderPanel);
    _PXBevel1->setObjectName(QStringLiteral("_PXBevel1"));
    _PXBevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The bevel ignores the mouse so presses on it fall through to the header panel and still
    // start a drag.
    _PXBevel1->setAttribute(Qt::WA_TransparentForMouseEvents);

    _PXFormLabel = new QLabel(_PXHeaderPanel);
    _PXFormLabel->setObjectName(QStringLiteral("_PXFormLabel"));
    QFont bold = font();
    bold.setBold(true);
    bold.setItalic(true);
    _PXFormLabel->setFont(bold);
    _PXFormLabel->setForegroundRole(QPalette::ButtonText);
    _PXFormLabel->setTextFormat(Qt::PlainText);

    _PXHeaderControlsPanel = new QWidget(_PXHeaderPanel);
    _PXHeaderControlsPanel->setObjectName(QStringLiteral("_PXHeaderControlsPanel"));

    QFont glyphs = font();
    glyphs.setFamily(QStringLiteral("Marlett"));
    glyphs.setPixelSize(9);
    _PXCloseButton = new KWFlatButton(_PXHeaderControlsPanel);
    _PXCloseButton->setObjectName(QStringLiteral("_PXCloseButton"));
    // Buttons sit right to left in the 56-pixel strip: preset from 5 to 26, help from 26 to 41,
    // close from 41 to 56.
    _PXCloseButton->setGeometry(41, 1, 15, 13);
    _PXCloseButton->setFont(glyphs);
    _PXCloseButton->SetCaption(QStringLiteral("r"));
    _PXCloseButton->setToolTip(QStringLiteral("Close"));
    _PXCloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };

    _PXHelpButton = new KWFlatButton(_PXHeaderControlsPanel);
    _PXHelpButton->setObjectName(QStringLiteral("_PXHelpButton"));
    _PXHelpButton->setGeometry(26, 1, 15, 13);
    _PXHelpButton->setFont(glyphs);
    _PXHelpButton->SetCaption(QStringLiteral("s"));
    _PXHelpButton->setToolTip(QStringLiteral("Help"));
    _PXHelpButton->OnClick = [this](QObject*) { HelpButtonClick(); };

    _PXPresetButton = new KWFlatButton(_PXHeaderControlsPanel);
    _PXPresetButton->setObjectName(QStringLiteral("_PXPresetButton"));
    _PXPresetButton->setGeometry(5, 1, 21, 13);
    _PXPresetButton->SetCaption(QStringLiteral("--"));
    _PXPresetButton->setToolTip(QStringLiteral("Presets"));
    // The preset button acts on a left-button press rather than a click, and ignores the other
    // buttons.
    _PXPresetButton->OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        if (button == Qt::LeftButton) PresetButtonMouseDown();
    };
}

void TContraptionForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // w is the inner width between the frames; all header geometry below is relative to it.
    const int w = width() - 2 * kFrame;
    _PXHeaderPanel->setGeometry(kFrame, kFrame, w, kHeaderHeight);
    _PXBevel1->setGeometry(0, 15, w, 2);
    // The button strip is pinned to the right edge of the header whatever the form width.
    _PXHeaderControlsPanel->setGeometry(w - kControlsPanelWidth, 0, kControlsPanelWidth, 15);
    // The label is as wide as its text plus 4 pixels but never overlaps the button strip. For w =
    // 300 the cap is 300 − 56 − 2 = 242, so a 100-pixel caption gets 104 while a 260-pixel one
    // gets 242. A very narrow form clamps the cap to 0.
    const int labelWidth = _PXFormLabel->fontMetrics().horizontalAdvance(_PXFormLabel->text()) + 4;
    _PXFormLabel->setGeometry(2, 1, std::min(labelWidth, std::max(0, w - kControlsPanelWidth - 2)), 13);
}

void TContraptionForm::BuildParameterMenu()
{
    // Set Value and Automate start disabled. PrepareParameterMenu resets all four entries before
    // every popup, so these defaults only matter before the first right-click.
    _PXParameterPopupMenu = new QMenu(this);
    _PXParameterPopupMenu->setObjectName(QStringLiteral("_PXParameterPopupMenu"));
    _PXPropPopupSetValue = _PXParameterPopupMenu->addAction(QStringLiteral("Set Value..."));
    _PXPropPopupSetValue->setObjectName(QStringLiteral("_PXPropPopupSetValue"));
    _PXPropPopupSetValue->setEnabled(false);
    _PXParameterPopupMenu->addSeparator()->setObjectName(QStringLiteral("_PXN1"));
    _PXPropPopupMapModulation = _PXParameterPopupMenu->addAction(QStringLiteral("Setup Modulation..."));
    _PXPropPopupMapModulation->setObjectName(QStringLiteral("_PXPropPopupMapModulation"));
    _PXParameterPopupMenu->addSeparator()->setObjectName(QStringLiteral("_PXN2"));
    _PXPropPopupQuickmapMIDI = _PXParameterPopupMenu->addAction(QStringLiteral("Quick-map MIDI Controller..."));
    _PXPropPopupQuickmapMIDI->setObjectName(QStringLiteral("_PXPropPopupQuickmapMIDI"));
    _PXPropPopupQuickmapAutomation = _PXParameterPopupMenu->addAction(QStringLiteral("Automate"));
    _PXPropPopupQuickmapAutomation->setObjectName(QStringLiteral("_PXPropPopupQuickmapAutomation"));
    _PXPropPopupQuickmapAutomation->setEnabled(false);
    connect(_PXPropPopupSetValue, &QAction::triggered, this, [this] { SetValueClick(); });
    connect(_PXPropPopupMapModulation, &QAction::triggered, this, [this] { MapModulationClick(); });
    connect(_PXPropPopupQuickmapMIDI, &QAction::triggered, this, [this] { QuickmapMIDIClick(); });
    connect(_PXPropPopupQuickmapAutomation, &QAction::triggered, this, [this] { QuickmapAutomationClick(); });
}

void TContraptionForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole form is filled with the window colour, then a raised edge is drawn around it to
    // serve as the form's frame.
    p.fillRect(rect(), palette().color(QPalette::Window));
    KWDrawEdge(p, rect(), KWEdge::Raised, palette(), false);
}

// ---- showing and placing --------------------------------------------------------------------------

TPatternedScrollBox* TContraptionForm::Pane() const
{
    // The form is expected to sit in the pane's contents widget, which sits in a viewport inside a
    // TPatternedScrollBox. Any other nesting yields nullptr, and placing, scrolling and position
    // storing then do nothing.
    QWidget* parent = parentWidget();
    if (!parent) return nullptr;
    QWidget* viewport = parent->parentWidget();
    return viewport ? qobject_cast<TPatternedScrollBox*>(viewport->parentWidget()) : nullptr;
}

QPoint TContraptionForm::ScrollPositions() const
{
    const TPatternedScrollBox* pane = Pane();
    // Returns (0, 0) when the form is not in a pane.
    return pane ? QPoint(pane->HorzPosition(), pane->VertPosition()) : QPoint();
}

void TContraptionForm::Present(const std::string& caption, TContraptionFormState& state)
{
    // Keeps the caller's state by pointer; the destructor, MoveInView and CloseButtonClick write
    // through it later.
    formState = &state;
    const QString name = QString::fromStdString(caption);
    setWindowTitle(name);
    _PXFormLabel->setText(name);
    // Reparenting into the pane's contents is what makes Pane() succeed, so it must come before
    // PlaceInitially.
    if (TPatternedScrollBox* pane = ContraptionWindowPane()) setParent(pane->Contents());
    // Lays out the header again now that the label has its new text.
    resizeEvent(nullptr);
    // Installs the event filter on every descendant that already exists; childEvent and the
    // ChildAdded case cover widgets added later.
    FilterChildren(this);
    PlaceInitially();
    // A full refresh runs before show so the controls first appear with current property values.
    RequestRefresh(true);
    show();
    // After the window's own showing, which may still move its controls.
    FitCaptionsToRoom(this, rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
    if (contraption) contraption->SetModified();
}

void TContraptionForm::BringToFront()
{
    raise();
    // Scrolls the pane only if the form sits in one; outside a pane this just raises it.
    if (TPatternedScrollBox* pane = Pane()) pane->ScrollInView(this);
}

void TContraptionForm::StorePosition(int& top, int& left)
{
    // Outside a pane the caller's values are left untouched.
    if (!Pane()) return;
    top = y();
    left = x();
}

void TContraptionForm::PlaceInitially()
{
    TPatternedScrollBox* pane = Pane();
    if (!pane || !formState) return;
    const QPoint scroll = ScrollPositions();
    // Both coordinates at −1 mark a state with no stored position; only then is a free place
    // searched for.
    if (formState->left == -1 && formState->top == -1) {
        formState->left = formState->top = 0;
        std::vector<QRect> others;
        // Visible sibling forms are collected in viewport coordinates by subtracting the scroll
        // offset. A sibling at (500, 300) with the pane scrolled to (400, 200) is recorded at
        // (100, 100).
        for (QObject* o : pane->Contents()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w != this && !w->isHidden()) others.push_back(w->geometry().translated(-scroll));
        }
        const QPoint place = FindFreeFormPlace(pane->viewport()->size(), scroll.x(), scroll.y(), size(), others);
        formState->left = place.x();
        formState->top = place.y();
    }
    // Only the position comes from the state; the form keeps its current size.
    setGeometry(formState->left, formState->top, width(), height());
}

void TContraptionForm::MoveInView(QPoint shift)
{
    TPatternedScrollBox* pane = Pane();
    if (!pane) return;
    // The visible area expressed in contents coordinates: the scroll offset as origin and the
    // viewport size as extent.
    const QRect visible(ScrollPositions(), pane->viewport()->size());
    move(ShiftedFormPlace(geometry(), shift, visible));
    // The new position is stored immediately so a later save sees it.
    if (formState) StorePosition(formState->top, formState->left);
    if (contraption) contraption->SetModified();
}

void TContraptionForm::SetBounds(int left, int top, int w, int h)
{
    // Every caller-supplied rectangle goes through the same snapping as the constructor.
    setGeometry(SnapFormBounds(QRect(left, top, w, h), 0, 0));
    if (contraption) contraption->SetModified();
}

// ---- header drag, bring to front, close, help -------------------------------------------------------

void TContraptionForm::HeaderPress(QPoint p)
{
    raise();
    // Records the press point so later moves yield steps relative to it.
    drag.Press(p.x(), p.y());
}

void TContraptionForm::HeaderMove(QPoint p)
{
    // The scroll position is sampled before and after the move.
    const QPoint before = ScrollPositions();
    const QPoint step = drag.Move(p.x(), p.y());
    if (!step.isNull()) SetBounds(x() + step.x(), y() + step.y(), width(), height());
    // Whatever the pane scrolled during this move is added to the drag's last point. A 10-pixel
    // horizontal scroll raises lastX by 10, so the next Move measures from where the point now
    // lies.
    const QPoint scrolled = ScrollPositions() - before;
    drag.lastX += scrolled.x();
    drag.lastY += scrolled.y();
}

void TContraptionForm::mousePressEvent(QMouseEvent* event)
{
    raise();
    QWidget::mousePressEvent(event);
}

void TContraptionForm::FilterChildren(QObject* object)
{
    for (QObject* child : object->children()) {
        // Top-level windows among the descendants are not filtered, but the walk still recurses
        // into them.
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) {
            // Removing before installing keeps a single filter entry per widget, even when
            // FilterChildren visits the same widget again.
            w->removeEventFilter(this);
            w->installEventFilter(this);
        }
        FilterChildren(child);
    }
}

void TContraptionForm::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // Only direct children reach childEvent. Deeper additions are caught by the ChildAdded case in
    // eventFilter on the watched parent.
    if (event->added()) {
        if (auto* w = qobject_cast<QWidget*>(event->child())) {
            w->removeEventFilter(this);
            w->installEventFilter(this);
        }
    }
}

bool TContraptionForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press anywhere in the form raises it; the event is not consumed, so the control still
        // gets it.
        raise();
        break;
    case QEvent::ChildAdded:
        // Re-walks the watched widget's subtree so children added after Present are filtered too.
        FilterChildren(watched);
        break;
    case QEvent::ContextMenu: {
        auto* w = qobject_cast<QWidget*>(watched);
        // A control that takes the right button for itself (a step grid) asks for no menu.
        if (!w || !contraption || w->contextMenuPolicy() == Qt::PreventContextMenu) break;
        PXPropertyControlBinding* binding = nullptr;
        int index = -1;
        // An unresolved widget leaves binding null and index −1, which makes PrepareParameterMenu
        // disable the property entries.
        TargetOf(w, binding, index);
        PrepareParameterMenu(binding, index);
        _PXParameterPopupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Consuming the event keeps the control and the form's own contextMenuEvent from showing a
        // second menu.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TContraptionForm::TargetOf(QWidget* widget, PXPropertyControlBinding*& binding, int& propertyIndex) const
{
    // Walks up from the clicked widget to the form, so the nearest bound ancestor wins. At each
    // level a control binding is preferred over a menu-only registration.
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (auto it = controlBindings.find(w); it != controlBindings.end()) {
            binding = it->second;
            propertyIndex = binding->propertyIndex;
            return true;
        }
        if (auto it = menuWidgets.find(w); it != menuWidgets.end()) {
            binding = nullptr;
            propertyIndex = it->second;
            return true;
        }
    }
    binding = nullptr;
    propertyIndex = -1;
    return false;
}

void TContraptionForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (!contraption) return;
    // A right-click on the bare form targets no property, so only Setup Modulation can be enabled.
    PrepareParameterMenu(nullptr, -1);
    _PXParameterPopupMenu->popup(event->globalPos());
}

void TContraptionForm::CloseButtonClick()
{
    // Closed from the event loop, not from inside the button's own handler: the state detaches the
    // window under the graph lock and deletes it.
    if (!formState) return;
    TContraptionFormState* state = formState;
    // The lambda captures the state rather than the form. Because the form is the context object,
    // Qt drops the queued call if the form is destroyed first.
    QMetaObject::invokeMethod(this, [state] { state->CloseForm(); }, Qt::QueuedConnection);
}

void TContraptionForm::HelpButtonClick()
{
    if (contraption) contraption->ShowHelp();
}

// ---- presets --------------------------------------------------------------------------------------------

QString TContraptionForm::PresetCaption() const
{
    const int current = contraption ? contraption->GetCurrentPreset() : -1;
    // Presets are shown 1-based: preset 0 reads "1", and no current preset reads "--".
    return current >= 0 ? QString::number(current + 1) : QStringLiteral("--");
}

void TContraptionForm::UpdatePresetCaption() { _PXPresetButton->SetCaption(PresetCaption()); }

void TContraptionForm::PresetButtonMouseDown()
{
    if (!contraption) return;
    // The button stays drawn pressed while the preset menu is open and is released after any
    // outcome.
    _PXPresetButton->SetDown(true);
    TPresetMenuForm& menu = PresetMenuForm();
    const QPoint at = _PXPresetButton->mapToGlobal(QPoint(-1, _PXPresetButton->height()));
    // The menu's stored flags are indexed 1..kPresetCount while the contraption's presets are
    // 0-based, so menu slot s reflects preset s − 1.
    for (int s = 1; s <= PXContraption::kPresetCount; ++s) menu.stored[static_cast<size_t>(s)] = contraption->IsPresetStored(s - 1);
    menu.canPaste = contraption->CanPastePreset();
    if (menu.Popup(at.x(), at.y(), false)) {
        // hotSlot is 1-based like the menu's flags, so slot 3 addresses preset 2.
        const int slot = menu.hotSlot - 1;
        switch (menu.action) {
        case TPresetMenuForm::Recall:
            contraption->RecallPreset(slot);
            // Only recall changes property values, so only recall forces a full control refresh.
            RequestRefresh(true);
            break;
        case TPresetMenuForm::Store:
            contraption->StorePreset(slot);
            break;
        case TPresetMenuForm::Clear:
            contraption->ClearPreset(slot);
            break;
        case TPresetMenuForm::Cut:
            contraption->CutPreset(slot);
            break;
        case TPresetMenuForm::Copy:
            contraption->CopyPreset(slot);
            break;
        case TPresetMenuForm::Paste:
            contraption->PastePreset(slot);
            break;
        default:
            break;
        }
        UpdatePresetCaption();
    }
    _PXPresetButton->SetDown(false);
}

// ---- refresh ------------------------------------------------------------------------------------------------

void TContraptionForm::PropertyChanged(int propertyIndex, bool immediate)
{
    if (!contraption) return;
    // An index outside byIndex, including every index on a form without a contraption, yields no
    // binding and falls back to refreshing the whole form.
    PXPropertyControlBinding* binding =
        propertyIndex >= 0 && static_cast<size_t>(propertyIndex) < byIndex.size() ? byIndex[static_cast<size_t>(propertyIndex)]
                                                                                 : nullptr;
    // The deferred path only sets atomic flags with release order and touches no widget;
    // FlushPendingUpdates does the work later.
    if (!immediate) {
        if (binding)
            binding->pending.store(true, std::memory_order_release);
        else
            updateControls.store(true, std::memory_order_release);
        return;
    }
    // The previous refreshing value is restored rather than cleared, so a nested call leaves an
    // outer refresh still marked.
    const bool wasRefreshing = refreshing;
    refreshing = true;
    if (binding) {
        // The pending flag is cleared before the control reads the property, so a change flagged
        // meanwhile is not lost.
        binding->pending.store(false);
        binding->UpdateControl();
        if (binding->notifyId != 0) FireNotifyEvent(binding->notifyId);
    } else {
        UpdateControls();
    }
    refreshing = wasRefreshing;
}

void TContraptionForm::RequestRefresh(bool now)
{
    // With now false both flags stay set. The next flush then takes the full-refresh branch, which
    // also clears updateControls.
    refreshAll.store(true, std::memory_order_release);
    if (now) {
        FlushPendingUpdates();
    } else {
        updateControls.store(true, std::memory_order_release);
    }
}

void TContraptionForm::FlushPendingUpdates()
{
    if (!contraption) return;
    const bool wasRefreshing = refreshing;
    refreshing = true;
    // Every flag is cleared before the property behind it is read, so a change flagged by the
    // audio thread meanwhile stays flagged for the next flush.
    if (refreshAll.exchange(false, std::memory_order_acq_rel)) {
        // A full refresh covers the form-wide update, so its flag is dropped here.
        updateControls.store(false);
        for (auto& [index, binding] : bindingMap) {
            binding->pending.store(false);
            binding->UpdateControl();
        }
        // Every registered notify event fires once, including those tied to no binding.
        for (auto& [id, event] : notifyEvents) event();
        UpdateControls();
        UpdatePresetCaption();
    } else {
        // The set collects ids without duplicates, so bindings for properties 3 and 7 that share
        // notifyId 5 fire event 5 once, after all controls are updated.
        std::set<int> ids;
        for (auto& [index, binding] : bindingMap) {
            if (!binding->pending.exchange(false, std::memory_order_acq_rel)) continue;
            binding->UpdateControl();
            if (binding->notifyId != 0) ids.insert(binding->notifyId);
        }
        for (int id : ids) FireNotifyEvent(id);
        // The form-wide update and the preset caption run only when a caller asked for them.
        if (updateControls.exchange(false, std::memory_order_acq_rel)) {
            UpdateControls();
            UpdatePresetCaption();
        }
    }
    refreshing = wasRefreshing;
}

void TContraptionForm::ParameterEdited()
{
    // The edit is reported to the contraption first; the caption then turns to "--" if the
    // contraption no longer reports a current preset.
    if (contraption) contraption->PropertyEdited();
    UpdatePresetCaption();
}

void TContraptionForm::FireNotifyEvent(int id)
{
    // Unknown ids and empty functions are ignored.
    if (auto it = notifyEvents.find(id); it != notifyEvents.end() && it->second) it->second();
}

// ---- bindings ---------------------------------------------------------------------------------------------

int TContraptionForm::PropertyIndex(const char* property) const
{
    const DQPropertyTable* table = Table();
    // Returns −1 when there is no table or no name, as well as for names the table does not know.
    return table && property ? table->IndexOf(property) : -1;
}

PXPropertyControlBinding* TContraptionForm::BindingOf(int propertyIndex) const
{
    auto it = bindingMap.find(propertyIndex);
    return it == bindingMap.end() ? nullptr : it->second;
}

int TContraptionForm::CheckedIndex(const char* property, std::initializer_list<uint16_t> tags, const char* control) const
{
    const DQPropertyTable* table = Table();
    const int index = PropertyIndex(property);
    // The table is non-null whenever index ≥ 0, because PropertyIndex returns −1 without one.
    const DQProperty* p = index >= 0 ? table->GetProperty(index) : nullptr;
    // An empty tag list can never match; the notify and watch binders rely on this to report a
    // missing property.
    const bool fits = p && std::find(tags.begin(), tags.end(), p->GetTypeTag()) != tags.end();
    if (!fits) {
        const QString what = QStringLiteral("%1: %2 cannot be bound to \"%3\"")
                                 .arg(objectName(), QString::fromLatin1(control), QString::fromLatin1(property ? property : ""));
        qWarning("%s", qPrintable(what));
        // In debug builds the assertion stops here. In release builds the warning is logged and −1
        // is returned.
        Q_ASSERT_X(false, "TContraptionForm::Bind", qPrintable(what));
        return -1;
    }
    return index;
}

PXPropertyControlBinding* TContraptionForm::Enter(std::unique_ptr<PXPropertyControlBinding> binding)
{
    PXPropertyControlBinding* b = binding.get();
    // The form owns every binding through unique_ptr; the maps below hold only raw pointers into
    // this vector.
    bindings.push_back(std::move(binding));
    // Only the first binding for a property index enters bindingMap and byIndex. A later duplicate
    // stays owned and reachable from its control, but index-based refreshes skip it.
    if (bindingMap.emplace(b->propertyIndex, b).second) {
        if (b->propertyIndex >= 0 && static_cast<size_t>(b->propertyIndex) < byIndex.size())
            byIndex[static_cast<size_t>(b->propertyIndex)] = b;
    }
    // Bindings without a widget, such as notify and watch bindings, never enter controlBindings,
    // so right-clicks never resolve to them.
    if (QWidget* control = b->Control()) controlBindings.emplace(control, b);
    return b;
}

PXPropertyControlBinding* TContraptionForm::BindKnob(KWQLKnob* knob, const char* property, int notifyId)
{
    // A null knob or a missing contraption gives −1 without any warning; only a wrong or unknown
    // property warns.
    const int index = knob && contraption ? CheckedIndex(property, {DQProperty::DoubleType}, "a knob") : -1;
    if (index < 0) return nullptr;
    return Enter(std::make_unique<PXValueBinding<KWQLKnob>>(this, index, notifyId, knob));
}

PXPropertyControlBinding* TContraptionForm::BindSlider(KWQLSlider* slider, const char* property, int notifyId)
{
    const int index = slider && contraption ? CheckedIndex(property, {DQProperty::DoubleType}, "a slider") : -1;
    if (index < 0) return nullptr;
    return Enter(std::make_unique<PXValueBinding<KWQLSlider>>(this, index, notifyId, slider));
}

PXPropertyControlBinding* TContraptionForm::BindRangeSlider(KWRangeSlider* slider, const char* property, int notifyId)
{
    const int index = slider && contraption ? CheckedIndex(property, {DQProperty::RangeType}, "a range slider") : -1;
    if (index < 0) return nullptr;
    return Enter(std::make_unique<PXRangeSliderBinding>(this, index, notifyId, slider));
}

PXPropertyControlBinding* TContraptionForm::BindNumberEdit(KWNumberEdit* edit, const char* property, int notifyId)
{
    const int index =
        edit && contraption ? CheckedIndex(property, {DQProperty::DoubleType, DQProperty::IntType}, "a number edit") : -1;
    if (index < 0) return nullptr;
    // CheckedIndex has already restricted the tag to Double or Int, so the tag alone picks the
    // template.
    if (Table()->GetProperty(index)->GetTypeTag() == DQProperty::IntType)
        return Enter(std::make_unique<PXNumberEditBinding<DQIntProperty, int>>(this, index, notifyId, edit));
    return Enter(std::make_unique<PXNumberEditBinding<DQDoubleProperty, double>>(this, index, notifyId, edit));
}

PXPropertyControlBinding* TContraptionForm::BindCheckBox(QCheckBox* box, const char* property, bool checkedWhenTrue,
                                                         int notifyId)
{
    const int index = box && contraption ? CheckedIndex(property, {DQProperty::BoolType}, "a check box") : -1;
    if (index < 0) return nullptr;
    return Enter(std::make_unique<PXCheckBoxBinding>(this, index, notifyId, box, checkedWhenTrue));
}

PXPropertyControlBinding* TContraptionForm::BindNotifyEvent(std::function<void(int)> event, const char* property,
                                                            int notifyId)
{
    const int index = PropertyIndex(property);
    if (index < 0) {
        // Called only for its warning and assertion: the empty tag list guarantees failure.
        CheckedIndex(property, {}, "a notify routine");
        return nullptr;
    }
    return BindNotifyEventByIndex(std::move(event), index, notifyId);
}

PXPropertyControlBinding* TContraptionForm::BindNotifyEventByIndex(std::function<void(int)> event, int propertyIndex,
                                                                   int notifyId)
{
    const DQPropertyTable* table = Table();
    // The index is range-checked against the table because this entry point bypasses CheckedIndex.
    if (!table || propertyIndex < 0 || propertyIndex >= table->GetCount()) return nullptr;
    return Enter(std::make_unique<PXNotifyEventBinding>(this, propertyIndex, notifyId, std::move(event)));
}

PXPropertyControlBinding* TContraptionForm::WatchProperty(const char* property, int notifyId)
{
    const int index = PropertyIndex(property);
    if (index < 0) {
        CheckedIndex(property, {}, "a watch");
        return nullptr;
    }
    // Entered like any other binding, so a change to the property sets its pending flag and fires
    // notifyId on the next flush.
    return Enter(std::make_unique<PXNullBinding>(this, index, notifyId));
}

// emplace keeps the first function registered for an id; later calls with the same id are ignored.
void TContraptionForm::SetNotifyEvent(int id, std::function<void()> event) { notifyEvents.emplace(id, std::move(event)); }

// ---- parameter menu ------------------------------------------------------------------------------------------

void TContraptionForm::ParameterMenuFor(QWidget* widget, const char* property)
{
    const int index = PropertyIndex(property);
    // Overwrites any earlier registration for the widget, and is ignored for unknown properties or
    // a null widget.
    if (widget && index >= 0) menuWidgets[widget] = index;
}

void TContraptionForm::PrepareParameterMenu(PXPropertyControlBinding* binding, int propertyIndex)
{
    popupBinding = binding;
    // A binding's own property index takes precedence over the passed index.
    popupIndex = binding ? binding->propertyIndex : propertyIndex;
    PXContraptionWindowHost* host = ContraptionWindowHost();
    // Without a window host every action test fails, so nothing below can be enabled.
    const auto can = [host](PXContraptionWindowHost::Action a) { return host && host->CanDo(a); };
    const DQPropertyTable* table = Table();
    const DQPropertyInfo* info = table && popupIndex >= 0 ? table->GetPropertyInfo(popupIndex) : nullptr;
    // With no resolvable property, Setup Modulation is the only entry that can stay enabled, as a
    // form-wide action.
    if (!info) {
        popupIndex = -1;
        popupBinding = nullptr;
        _PXPropPopupSetValue->setEnabled(false);
        _PXPropPopupMapModulation->setEnabled(contraption && can(PXContraptionWindowHost::Action::SetupModulation));
        _PXPropPopupQuickmapMIDI->setEnabled(false);
        _PXPropPopupQuickmapAutomation->setEnabled(false);
        return;
    }
    // A property without a controller (a text, or one without a range) has no modulation, MIDI
    // or automation; integer properties have no automation row.
    const bool controlled = HasControllerKind(info);
    const PXPropertyController* existing = contraption->GetControllerTable().ExistingController(popupIndex);
    // A controller with a nonzero mode blocks the Automate entry, as QuickmapAutomationClick also
    // checks.
    const bool channel = existing && existing->mode != 0;
    // Set Value needs a tag at or below RangeType. A target registered through ParameterMenuFor
    // has no binding and passes the binding test.
    _PXPropPopupSetValue->setEnabled(info->GetTypeTag() <= DQProperty::RangeType &&
                                     (!binding || binding->OffersSetValue()) &&
                                     can(PXContraptionWindowHost::Action::SetValue));
    _PXPropPopupMapModulation->setEnabled(controlled && can(PXContraptionWindowHost::Action::SetupModulation));
    _PXPropPopupQuickmapMIDI->setEnabled(controlled && can(PXContraptionWindowHost::Action::QuickMapMidi));
    _PXPropPopupQuickmapAutomation->setEnabled(controlled && info->GetTypeTag() != DQProperty::IntType && !channel &&
                                               can(PXContraptionWindowHost::Action::Automate));
}

void TContraptionForm::PopupParameterMenu(QPoint screen, int propertyIndex)
{
    if (!contraption) return;
    // Lets a control open the same menu for a property by index without a right-click.
    PrepareParameterMenu(nullptr, propertyIndex);
    _PXParameterPopupMenu->popup(screen);
}

void TContraptionForm::PopupParameterMenuByName(QPoint screen, const char* property)
{
    PopupParameterMenu(screen, PropertyIndex(property));
}

void TContraptionForm::SetValueClick()
{
    PXContraptionWindowHost* host = ContraptionWindowHost();
    if (!host || !contraption || popupIndex < 0) return;
    // The index is copied before the host call, so later steps use the property the menu was
    // opened for.
    const int index = popupIndex;
    if (!host->SetValue(*contraption, index)) return;
    // After the host reports a change, the control is refreshed at once and the edit is recorded,
    // which also updates the preset caption.
    PropertyChanged(index, true);
    ParameterEdited();
}

void TContraptionForm::MapModulationClick()
{
    // popupIndex may be −1 here, since the background menu leaves Setup Modulation enabled.
    if (PXContraptionWindowHost* host = ContraptionWindowHost(); host && contraption)
        host->SetupModulation(*contraption, popupIndex);
}

void TContraptionForm::QuickmapMIDIClick()
{
    if (PXContraptionWindowHost* host = ContraptionWindowHost(); host && contraption && popupIndex >= 0)
        host->QuickMapMidi(*contraption, popupIndex);
}

void TContraptionForm::QuickmapAutomationClick()
{
    PXContraptionWindowHost* host = ContraptionWindowHost();
    if (!host || !contraption || popupIndex < 0) return;
    PXPropertyController* controller = contraption->GetControllerTable().Controller(popupIndex);
    // Stops when the controller cannot be obtained or has a nonzero mode.
    if (!controller || controller->mode != 0) return;
    host->AddAutomationChannel(*controller);
    contraption->SetModified();
}

// ---- value hint ------------------------------------------------------------------------------------------------

void TContraptionForm::ShowValueHint(const QRect& screenRect, const QString& text, int width)
{
    // The value-hint methods do nothing on a form built without a contraption, because no hint
    // window exists then.
    if (valueHint) valueHint->ShowText(text, screenRect, width);
}

void TContraptionForm::UpdateValueHint(const QString& text)
{
    if (valueHint) valueHint->SetText(text);
}

void TContraptionForm::HideValueHint()
{
    if (valueHint) valueHint->HideHint();
}

int TContraptionForm::ValueHintTextWidth(const QString& text) const
{
    // Without a hint window, the width is measured with the form's own font.
    return valueHint ? valueHint->TextWidth(text) : fontMetrics().horizontalAdvance(text);
}
