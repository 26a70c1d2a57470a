/*
 * Builds the MIDI source controls inside a given group box and keeps them in step with one
 * PXMidiControlClient: a controller-kind combo, a channel combo, a control-number edit and a learn
 * button, each named with the given prefix. Fill attaches a client and shows its binding, and
 * Disable detaches it and greys everything out. Each user edit reads the client's whole binding,
 * replaces one part and writes it back, between OnBeforeEdit and OnEdited. TakeKey writes a
 * learned key the same way. Show and ApplyEnableRule enable the channel and number controls only
 * for kinds that use them.
 */
#include "PXMidiSourceGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "KWNumberEdit.h"
#include "PXMidiControlClient.h"
#include "PXMidiControlServer.h"
#include "TToolbarButton.h"

// The row of a status in PXMidiBindingKinds, which is also the controller combo's item order; a
// status not in the table falls back to row 0.
int PXMidiBindingItem(uint8_t status)
{
    for (size_t i = 0; i < PXMidiBindingKinds.size(); ++i) {
        if (PXMidiBindingKinds[i].status == status) return static_cast<int>(i);
    }
    return 0;
}

// The number kept when the kind changes: 0 for kinds other than the two controller kinds; for the
// 14-bit kind a number above 31 drops by 32 (40 becomes 8), and one still above 31 after that (97
// gives 65) becomes 0, so it always ends in 0..31.
uint32_t PXMidiNumberForKind(uint8_t status, uint32_t number)
{
    if (status != PXMidiStatusControl7 && status != PXMidiStatusControl14) return 0;
    if (status == PXMidiStatusControl14 && number > 31) {
        number -= 32;
        if (number > 31) number = 0;
    }
    return number;
}

// The control-number edit's upper bound per kind; 0 means the kind takes no number, and
// ApplyEnableRule then disables the edit.
uint32_t PXMidiMaxNumber(uint8_t status)
{
    if (status == PXMidiStatusControl7) return 97;
    if (status == PXMidiStatusControl14) return 31;
    return 0;
}

namespace {

// The learn button's glyph: a MIDI socket (five pins in a ring), 16 x 16, black on transparent; the
// button draws its disabled look from it.
QImage LearnGlyph()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0), 1.2));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    const QPointF pins[] = {{8, 4.5}, {4.6, 6.2}, {11.4, 6.2}, {4.2, 9.6}, {11.8, 9.6}};
    for (const QPointF& pin : pins) p.drawEllipse(pin, 1.0, 1.0);
    p.drawRect(QRectF(6.5, 11.5, 3, 2));
    return image;
}

// Prefix plus name, so that two groups on one window get distinct object names.
QString Named(const char* prefix, const char* name) { return QString::fromLatin1(prefix) + QLatin1String(name); }

}  // namespace

// Every widget is a child of `group` and is deleted with it; positions and sizes are fixed pixels.
PXMidiSourceGroup::PXMidiSourceGroup(QGroupBox* group, const char* prefix) : GroupBox(group)
{
    const auto label = [&](const char* name, const QString& text, QPoint at) {
        auto* l = new QLabel(text, group);
        l->setObjectName(Named(prefix, name));
        l->move(at);
        l->adjustSize();
        return l;
    };
    ControllerLabel = label("ControllerLabel", QStringLiteral("Controller:"), {15, 23});
    ControllerComboBox = new QComboBox(group);
    ControllerComboBox->setObjectName(Named(prefix, "ControllerComboBox"));
    ControllerComboBox->setGeometry(100, 20, 145, 21);
    for (const PXMidiBindingKind& kind : PXMidiBindingKinds)
        ControllerComboBox->addItem(QString::fromLatin1(kind.caption.data(), static_cast<int>(kind.caption.size())));
    ChannelLabel = label("ChannelLabel", QStringLiteral("Channel:"), {15, 49});
    ChannelComboBox = new QComboBox(group);
    ChannelComboBox->setObjectName(Named(prefix, "ChannelComboBox"));
    ChannelComboBox->setGeometry(100, 46, 60, 21);
    // Items show 1..16, while the item index is the stored channel 0..15.
    for (int i = 1; i <= 16; ++i) ChannelComboBox->addItem(QString::number(i));
    ControlNumberLabel = label("ControlNumberLabel", QStringLiteral("Control Number:"), {15, 75});
    ControlNumberEdit = new KWNumberEdit(group);
    ControlNumberEdit->setObjectName(Named(prefix, "ControlNumberEdit"));
    ControlNumberEdit->setGeometry(100, 72, 60, 21);
    ControlNumberEdit->SetIntegersOnly(true);
    ControlNumberEdit->SetAutoIncrement(false);
    ControlNumberEdit->SetIncrement(1);
    ControlNumberEdit->SetMin(0);
    // The 7-bit controller maximum; ApplyEnableRule sets the maximum of the current kind.
    ControlNumberEdit->SetMax(97);
    QuickMapButton = new TToolbarButton(group);
    QuickMapButton->setObjectName(Named(prefix, "QuickMapButton"));
    QuickMapButton->setGeometry(221, 71, 23, 22);
    QuickMapButton->SetDisplayMode(dmGlyphOnly);
    QuickMapButton->SetGlyph(LearnGlyph());
    QuickMapButton->SetGroupIndex(1);
    QuickMapButton->SetAllowAllUp(true);
    QuickMapButton->setToolTip(QStringLiteral("Learn: bind the next MIDI message that arrives"));

    // User actions only: `activated` and the edit's OnChange never fire for values set here.
    QObject::connect(ControllerComboBox, &QComboBox::activated, group, [this] { ControllerComboBoxChange(); });
    // `group` is the connection context, so these lambdas, which capture `this`, stop being called
    // once the group is destroyed.
    QObject::connect(ChannelComboBox, &QComboBox::activated, group, [this] { ChannelComboBoxChange(); });
    ControlNumberEdit->OnChange = [this](QObject*, double) { ControlNumberEditChange(); };
    QuickMapButton->OnClick = [this](TToolbarButton*) { QuickMapButtonClick(); };
}

bool PXMidiSourceGroup::LearnDown() const { return QuickMapButton->Down(); }

void PXMidiSourceGroup::SetLearnDown(bool down) { QuickMapButton->SetDown(down); }

// Writes only to the widgets, not the client. The enable rule runs before SetValue, so the edit
// already carries the kind's maximum when the number arrives. A channel of 16 or more shows as
// channel 1.
void PXMidiSourceGroup::Show(uint8_t status, uint32_t channel, uint32_t number)
{
    ControllerComboBox->setCurrentIndex(PXMidiBindingItem(status));
    ChannelComboBox->setCurrentIndex(channel < 16 ? static_cast<int>(channel) : 0);
    ApplyEnableRule(status);
    ControlNumberEdit->SetValue(number);
}

// A null client disables the whole group. Otherwise the group and controller combo are enabled,
// Show enables the rest by kind, and the learn button follows `learnEnabled` and starts released.
void PXMidiSourceGroup::Fill(PXMidiControlClient* c, bool learnEnabled)
{
    client = c;
    if (!client) {
        Disable();
        return;
    }
    GroupBox->setEnabled(true);
    ControllerLabel->setEnabled(true);
    ControllerComboBox->setEnabled(true);
    uint8_t status = 0;
    uint32_t channel = 0, number = 0;
    client->GetBinding(status, channel, number);
    Show(status, channel, number);
    QuickMapButton->setEnabled(learnEnabled);
    QuickMapButton->SetDown(false);
}

// Clearing `client` makes every change handler and TakeKey return at once until the next Fill.
void PXMidiSourceGroup::Disable()
{
    client = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{QuickMapButton, ControlNumberEdit, ControlNumberLabel, ChannelComboBox,
                                                      ChannelLabel, ControllerComboBox, ControllerLabel, GroupBox})
        w->setEnabled(false);
    QuickMapButton->SetDown(false);
}

// For example, the none status disables channel and number; the 14-bit kind enables both with
// maximum 31; a bound kind whose maximum is 0 enables only the channel. The maximum is set only
// when the edit is enabled, so a disabled edit keeps its previous bound.
void PXMidiSourceGroup::ApplyEnableRule(uint8_t status)
{
    const bool bound = status != PXMidiStatusNone;
    ChannelComboBox->setEnabled(bound);
    ChannelLabel->setEnabled(bound);
    const uint32_t max = PXMidiMaxNumber(status);
    const bool numbered = bound && max > 0;
    ControlNumberEdit->setEnabled(numbered);
    ControlNumberLabel->setEnabled(numbered);
    if (numbered) ControlNumberEdit->SetMax(max);
}

// Splits the packed key into status, channel and number, shows them, stores them in the client and
// releases the learn button. It calls neither OnBeforeEdit nor OnEdited.
void PXMidiSourceGroup::TakeKey(uint32_t key)
{
    if (!client) return;
    const uint8_t status = PXMidiKeyStatus(key);
    const uint32_t channel = PXMidiKeyChannel(key), number = PXMidiKeyNumber(key);
    Show(status, channel, number);
    client->SetBinding(status, channel, number);
    QuickMapButton->SetDown(false);
}

// Keeps the channel, takes the kind from the combo (an index outside the table gives status 0) and
// adapts the old number with PXMidiNumberForKind. For example, switching to the 14-bit kind with
// number 40 stores and shows 8.
void PXMidiSourceGroup::ControllerComboBoxChange()
{
    if (!client) return;
    if (OnBeforeEdit) OnBeforeEdit();
    uint8_t status = 0;
    uint32_t channel = 0, number = 0;
    client->GetBinding(status, channel, number);
    const int item = ControllerComboBox->currentIndex();
    status = item >= 0 && item < static_cast<int>(PXMidiBindingKinds.size()) ? PXMidiBindingKinds[item].status : 0;
    number = PXMidiNumberForKind(status, number);
    client->SetBinding(status, channel, number);
    ApplyEnableRule(status);
    ControlNumberEdit->SetValue(number);
    if (OnEdited) OnEdited();
}

void PXMidiSourceGroup::ChannelComboBoxChange()
{
    if (!client) return;
    if (OnBeforeEdit) OnBeforeEdit();
    uint8_t status = 0;
    uint32_t channel = 0, number = 0;
    client->GetBinding(status, channel, number);
    // An index of -1 (nothing selected) is stored as channel 0.
    client->SetBinding(status, static_cast<uint32_t>(std::max(0, ChannelComboBox->currentIndex())), number);
    if (OnEdited) OnEdited();
}

void PXMidiSourceGroup::ControlNumberEditChange()
{
    if (!client) return;
    if (OnBeforeEdit) OnBeforeEdit();
    uint8_t status = 0;
    uint32_t channel = 0, number = 0;
    client->GetBinding(status, channel, number);
    // The edit is integers-only and bounded by 0 and the kind's maximum.
    const double typed = ControlNumberEdit->GetValue();
    // Zero or negative values give 0; a fraction is truncated toward zero.
    number = typed > 0 ? static_cast<uint32_t>(typed) : 0;
    client->SetBinding(status, channel, number);
    if (OnEdited) OnEdited();
}

void PXMidiSourceGroup::QuickMapButtonClick()
{
    // Passes the button's new down state; the owner decides what learning starts or stops.
    if (OnLearnClick) OnLearnClick(QuickMapButton->Down());
}
