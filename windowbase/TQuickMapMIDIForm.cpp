/*
 * Binds MIDI messages to one parameter's controller. Prepare finds the controller and fills the
 * primary group, plus the secondary group for a range; exec then shows the dialog. Showing arms
 * the shared learn receiver and presses the primary learn button. The receiver's callback only
 * posts a PXMidiLearnEvent, which event() turns into a Learnt call on the UI thread. A key taken
 * for the primary either starts QuickMapDelay, whose timeout arms the secondary, or accepts. Any
 * hand edit or learn click clears autoLearn, and any non-spontaneous hide stops the timer and
 * disarms the receiver.
 */
#include "TQuickMapMIDIForm.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWWindowPlace.h"
#include "PXContraption.h"
#include "PXContraptionWindowHost.h"
#include "PXHostServices.h"
#include "PXMidiLearnEvent.h"
#include "PXParameterTexts.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "TRealTimeEngine.h"
#include "TToolbarButton.h"

TQuickMapMIDIForm::TQuickMapMIDIForm(QWidget* parent, PXMidiControlServer& server)
    : QDialog(parent),
      learnReceiver([this](uint32_t key) { QCoreApplication::postEvent(this, new PXMidiLearnEvent(key)); }, server)
{
    setObjectName(QStringLiteral("QuickMapMIDIForm"));
    setWindowTitle(QStringLiteral("Quick-Map MIDI Controller"));
    new KWPlaceKeeper(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // Starts at the two-source height; Prepare shrinks the dialog to kSingleHeight when the
    // controller has no second client.
    setFixedSize(kClientWidth, kRangeHeight);
    Label2 = new QLabel(QStringLiteral("Parameter:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(8, 9);
    Label2->adjustSize();
    ParameterNameLabel = new QLabel(this);
    ParameterNameLabel->setObjectName(QStringLiteral("ParameterNameLabel"));
    ParameterNameLabel->setGeometry(111, 9, 190, Label2->height());
    GroupBox1 = new QGroupBox(QStringLiteral("MIDI Control Source"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(7, 32, 259, 105);
    GroupBox2 = new QGroupBox(QStringLiteral("MIDI Control Source"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(7, 149, 259, 105);
    Primary = std::make_unique<PXMidiSourceGroup>(GroupBox1, "Primary");
    Secondary = std::make_unique<PXMidiSourceGroup>(GroupBox2, "Secondary");
    for (PXMidiSourceGroup* g : {Primary.get(), Secondary.get()}) {
        // A change by hand ends the automatic sequence, so a later key or a pending delay timeout
        // no longer closes the dialog or arms the secondary.
        g->OnBeforeEdit = [this] { autoLearn = false; };
        g->OnEdited = [] { PXHost::MarkDocumentModified(); };
        g->OnLearnClick = [this, g](bool down) { LearnClick(*g, down); };
    }
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(304, 6, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(304, 35, 75, 25);
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    QuickMapDelay = new QTimer(this);
    QuickMapDelay->setObjectName(QStringLiteral("QuickMapDelay"));
    // QuickMapDelayTimer stops the timer on its first timeout, so it fires once per start.
    QuickMapDelay->setInterval(kSecondSourceDelay);
    connect(QuickMapDelay, &QTimer::timeout, this, [this] { QuickMapDelayTimer(); });
}

TQuickMapMIDIForm::~TQuickMapMIDIForm() = default;

bool TQuickMapMIDIForm::Prepare(PXContraption& c, int propertyIndex, const DQPropertyInfo& info)
{
    contraption = &c;
    ParameterNameLabel->setText(PXParameterFullName(c, info.GetName()));
    controller = c.GetControllerTable().Controller(propertyIndex);
    // The contraption pointer is already stored, but nothing else is touched, and Execute does not
    // show the dialog.
    if (!controller) return false;
    TRealTimeEngine* engine = ContraptionWindowEngine();
    const bool learn = engine && engine->IsMidiControllersOpen();
    Primary->Fill(controller->GetPrimaryMidiClient(), learn);
    if (PXMidiControlClient* secondary = controller->GetSecondaryMidiClient()) {
        GroupBox1->setTitle(QStringLiteral("MIDI Control Source ( Center Value )"));
        GroupBox2->setTitle(QStringLiteral("MIDI Control Source ( Width )"));
        Secondary->Fill(secondary, learn);
        // Sets the size again because a form reused after a single-source property is still at
        // kSingleHeight.
        setFixedSize(kClientWidth, kRangeHeight);
    } else {
        GroupBox1->setTitle(QStringLiteral("MIDI Control Source"));
        Secondary->Disable();
        setFixedSize(kClientWidth, kSingleHeight);
    }
    return true;
}

void TQuickMapMIDIForm::Execute(PXContraption& c, int propertyIndex, const DQPropertyInfo& info)
{
    if (Prepare(c, propertyIndex, info)) exec();
}

// Checked before every bind and before arming the secondary, because the contraption can go away
// while the dialog is open.
bool TQuickMapMIDIForm::Live() const { return controller && PXContraptionIsLive(contraption); }

void TQuickMapMIDIForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows caused by show() or exec start the learn; window-system shows, such as a restore,
    // leave the current learn state alone.
    if (!event->spontaneous()) FormShow();
}

void TQuickMapMIDIForm::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) FormHide();
    QDialog::hideEvent(event);
}

bool TQuickMapMIDIForm::event(QEvent* e)
{
    if (e->type() == PXMidiLearnEvent::kType) {
        Learnt(static_cast<PXMidiLearnEvent*>(e)->key);
        return true;
    }
    return QDialog::event(e);
}

void TQuickMapMIDIForm::FormShow()
{
    autoLearn = false;
    // The learn starts only when the primary's learn button is enabled and the target is live;
    // otherwise the dialog opens with nothing armed.
    if (Primary->QuickMapButton->isEnabled() && Live()) {
        learnReceiver.Arm();
        Primary->SetLearnDown(true);
        autoLearn = true;
    }
}

void TQuickMapMIDIForm::FormHide()
{
    QuickMapDelay->stop();
    learnReceiver.Disarm();
    Primary->SetLearnDown(false);
    Secondary->SetLearnDown(false);
    autoLearn = false;
}

void TQuickMapMIDIForm::Learnt(uint32_t key)
{
    if (!Live()) {
        // The contraption went while the dialog was open: nothing to bind any more.
        FormHide();
        // Learnt can also run on a prepared form that was never shown; reject is only needed when
        // the form is shown.
        if (isVisible()) reject();
        return;
    }
    if (Primary->LearnDown()) {
        Primary->TakeKey(key);
        PXHost::MarkDocumentModified();
        if (autoLearn) {
            if (Secondary->QuickMapButton->isEnabled()) {
                // For a range, the first key binds the centre value; 300 ms later the secondary is
                // armed, and a second key binds the width and accepts.
                QuickMapDelay->start();
            } else {
                accept();
            }
        }
    } else if (Secondary->LearnDown()) {
        Secondary->TakeKey(key);
        PXHost::MarkDocumentModified();
        if (autoLearn) accept();
    }
}

void TQuickMapMIDIForm::QuickMapDelayTimer()
{
    QuickMapDelay->stop();
    // autoLearn may have been cleared by a hand edit during the delay, or the contraption may be
    // gone; in either case the secondary stays unarmed.
    if (!autoLearn || !Live()) return;
    learnReceiver.Arm();
    Secondary->SetLearnDown(true);
}

void TQuickMapMIDIForm::LearnClick(PXMidiSourceGroup& group, bool down)
{
    // A click ends the automatic sequence and cancels a pending arm of the secondary.
    autoLearn = false;
    QuickMapDelay->stop();
    if (down) {
        learnReceiver.Arm();
        (&group == Primary.get() ? Secondary : Primary)->SetLearnDown(false);
    } else {
        learnReceiver.Disarm();
    }
    // Marks the document modified on both press and release.
    PXHost::MarkDocumentModified();
}

void ShowQuickMapMidi(PXContraption& contraption, int propertyIndex, TQuickMapMIDIForm* form)
{
    DQSignalProcessor* processor = contraption.GetSignalProcessor();
    DQPropertyTable* table = processor ? processor->GetPropertyTable() : nullptr;
    // The index is checked against the count before GetPropertyInfo is called.
    const DQPropertyInfo* info = table && propertyIndex >= 0 && propertyIndex < table->GetCount()
                                     ? table->GetPropertyInfo(propertyIndex)
                                     : nullptr;
    if (!info) return;
    // A local dialog is built on every call, but it is only used when form is null.
    TQuickMapMIDIForm own;
    (form ? *form : own).Execute(contraption, propertyIndex, *info);
}
