/*
 * Builds the controls of one MIDI source group (kind list, channel list, number edit, learn
 * button) inside a given group box and keeps them in step with a PXMidiControlClient's binding.
 * Fill attaches a client and shows its binding, or disables everything when the client is null.
 * Each user change reads the client's current binding, replaces one part, writes it back, and is
 * bracketed by OnBeforeEdit and OnEdited. TakeKey applies a learnt key. ApplyEnableRule sets which
 * controls are active for the chosen kind, and the edit's maximum.
 */
#include "PXMidiSourceGroup.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "KWNumberEdit.h"
#include "PXMidiControlClient.h"
#include "PXMidiControlServer.h"
#include "TToolbarButton.h"

// Returns the list item whose kind has this status. A status that no kind has maps to item 0.
int PXMidiBindingItem(uint8_t status)
{
    for (size_t i = 0; i < PXMidiBindingKinds.size(); ++i) {
        if (PXMidiBindingKinds[i].status == status) return static_cast<int>(i);
    }
    return 0;
}

// Keeps a number only for the two control kinds; every other kind gets 0. For the 14-bit kind, a
// number above 31 has 32 taken off, and a result still above 31 becomes 0. For example, 40 becomes
// 8, while 70 becomes 38 and then 0.
uint32_t PXMidiNumberForKind(uint8_t status, uint32_t number)
{
    if (status != PXMidiStatusControl7 && status != PXMidiStatusControl14) return 0;
    if (status == PXMidiStatusControl14 && number > 31) {
        number -= 32;
        if (number > 31) number = 0;
    }
    return number;
}

// A maximum of 0 marks a kind without a number; ApplyEnableRule then disables the number edit.
uint32_t PXMidiMaxNumber(uint8_t status)
{
    if (status == PXMidiStatusControl7) return 97;
    if (status == PXMidiStatusControl14) return 31;
    return 0;
}

namespace {

// The learn button's glyph: a MIDI socket (a ring, five pins and the key notch), 16 x 16, in one
// dark ink on transparent, drawn without smoothing so that the button's embossed disabled look
// (made from the ink pixels) stays crisp. The ink is not pure black: the button takes the colour of
// the bottom-left pixel as transparent, and that pixel is transparent black.
QImage LearnGlyph()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor ink(0x20, 0x24, 0x2c);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(1, 1, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Each pin is a 2 x 2 square with its top-left corner at one of these points.
    const QPoint pins[] = {{7, 3}, {4, 5}, {10, 5}, {3, 8}, {11, 8}};
    for (const QPoint& pin : pins) p.drawRect(QRect(pin, QSize(2, 2)));
    // The key notch below the pins.
    p.drawRect(QRect(6, 11, 4, 2));
    return image;
}

// The groups' texts at the form's 11-pixel font are wider than the room the form gives them in many
// sans fonts (the number label ends where the edit starts at 100, the longest kind must fit the
// list): the group takes a narrower width of its font, then a smaller size, until they fit.
void FitGroupFont(QGroupBox* group, QLabel* numberLabel, int numberRoom, const QComboBox* kinds)
{
    QFont font = group->font();
    const auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        int widest = 0;
        for (int i = 0; i < kinds->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(kinds->itemText(i)));
        return metrics.horizontalAdvance(numberLabel->text()) <= numberRoom && widest + 30 <= kinds->width();
    };
    // A font that already fits is left untouched, including its stretch.
    if (fits(font)) return;
    // A font given in points has no pixel size, so the search starts at 11 pixels. A start below 9
    // skips the loop and leaves the font as it is.
    const int size = font.pixelSize() > 0 ? font.pixelSize() : 11;
    for (int px = size; px >= 9; --px) {
        for (int stretch : {QFont::Unstretched, QFont::SemiCondensed}) {
            QFont candidate = font;
            candidate.setPixelSize(px);
            candidate.setStretch(stretch);
            // Sizes run down one pixel at a time, trying the plain width before the semi-condensed
            // one. The last candidate, 9 pixels semi-condensed, is taken even if the texts still
            // do not fit.
            if (fits(candidate) || (px == 9 && stretch == QFont::SemiCondensed)) {
                group->setFont(candidate);
                return;
            }
        }
    }
}

// The prefix keeps the object names of two groups in one dialog distinct.
QString Named(const char* prefix, const char* name) { return QString::fromLatin1(prefix) + QLatin1String(name); }

}  // namespace

PXMidiSourceGroup::PXMidiSourceGroup(QGroupBox* group, const char* prefix) : GroupBox(group)
{
    // Each label is sized to its text at the group's current font.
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
    for (int i = 1; i <= 16; ++i) ChannelComboBox->addItem(QString::number(i));
    ControlNumberLabel = label("ControlNumberLabel", QStringLiteral("Control Number:"), {15, 75});
    ControlNumberEdit = new KWNumberEdit(group);
    ControlNumberEdit->setObjectName(Named(prefix, "ControlNumberEdit"));
    ControlNumberEdit->setGeometry(100, 72, 60, 21);
    ControlNumberEdit->SetIntegersOnly(true);
    ControlNumberEdit->SetAutoIncrement(false);
    ControlNumberEdit->SetIncrement(1);
    ControlNumberEdit->SetMin(0);
    ControlNumberEdit->SetMax(97);
    QuickMapButton = new TToolbarButton(group);
    QuickMapButton->setObjectName(Named(prefix, "QuickMapButton"));
    QuickMapButton->setGeometry(221, 71, 23, 22);
    QuickMapButton->SetDisplayMode(dmGlyphOnly);
    QuickMapButton->SetGlyph(LearnGlyph());
    QuickMapButton->SetGroupIndex(1);
    QuickMapButton->SetAllowAllUp(true);
    QuickMapButton->setToolTip(QStringLiteral("Learn: bind the next MIDI message that arrives"));
    // Runs after every control is placed, since it measures the edit's x and the kind list's
    // width. The label's room is the gap to the edit less 3 pixels: 100 - 15 - 3 = 82.
    FitGroupFont(group, ControlNumberLabel, ControlNumberEdit->x() - ControlNumberLabel->x() - 3, ControllerComboBox);
    // The labels take the group's possibly smaller font, so they are sized again to their text.
    for (QLabel* l : {ControllerLabel, ChannelLabel, ControlNumberLabel}) l->adjustSize();

    // User actions only: `activated` and the edit's OnChange never fire for values set here.
    QObject::connect(ControllerComboBox, &QComboBox::activated, group, [this] { ControllerComboBoxChange(); });
    // The group is the connection's context, so the handlers stop firing once the group is
    // destroyed.
    QObject::connect(ChannelComboBox, &QComboBox::activated, group, [this] { ChannelComboBoxChange(); });
    ControlNumberEdit->OnChange = [this](QObject*, double) { ControlNumberEditChange(); };
    QuickMapButton->OnClick = [this](TToolbarButton*) { QuickMapButtonClick(); };
}

bool PXMidiSourceGroup::LearnDown() const { return QuickMapButton->Down(); }

void PXMidiSourceGroup::SetLearnDown(bool down) { QuickMapButton->SetDown(down); }

void PXMidiSourceGroup::Show(uint8_t status, uint32_t channel, uint32_t number)
{
    ControllerComboBox->setCurrentIndex(PXMidiBindingItem(status));
    // A channel outside 0 to 15 shows as the first item.
    ChannelComboBox->setCurrentIndex(channel < 16 ? static_cast<int>(channel) : 0);
    // The rule runs before the number is written, so the edit's maximum already matches the kind.
    ApplyEnableRule(status);
    ControlNumberEdit->SetValue(number);
}

void PXMidiSourceGroup::Fill(PXMidiControlClient* c, bool learnEnabled)
{
    client = c;
    if (!client) {
        Disable();
        return;
    }
    // Only the group, the kind label and the kind list are enabled here; Show's ApplyEnableRule
    // decides about the channel and number controls.
    GroupBox->setEnabled(true);
    ControllerLabel->setEnabled(true);
    ControllerComboBox->setEnabled(true);
    uint8_t status = 0;
    uint32_t channel = 0, number = 0;
    client->GetBinding(status, channel, number);
    Show(status, channel, number);
    QuickMapButton->setEnabled(learnEnabled);
    // A newly filled group never starts in learn mode.
    QuickMapButton->SetDown(false);
}

void PXMidiSourceGroup::Disable()
{
    // With no client, every change handler and TakeKey return at once.
    client = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{QuickMapButton, ControlNumberEdit, ControlNumberLabel, ChannelComboBox,
                                                      ChannelLabel, ControllerComboBox, ControllerLabel, GroupBox})
        w->setEnabled(false);
    // No source to show: the lists and the number stay empty, not greyed copies of the last one.
    ControllerComboBox->setCurrentIndex(-1);
    ChannelComboBox->setCurrentIndex(-1);
    ControlNumberEdit->ShowNoValue();
    QuickMapButton->SetDown(false);
}

void PXMidiSourceGroup::ApplyEnableRule(uint8_t status)
{
    // With no binding, the channel and the number are disabled. A kind with a maximum of 0
    // disables only the number.
    const bool bound = status != PXMidiStatusNone;
    ChannelComboBox->setEnabled(bound);
    ChannelLabel->setEnabled(bound);
    const uint32_t max = PXMidiMaxNumber(status);
    const bool numbered = bound && max > 0;
    ControlNumberEdit->setEnabled(numbered);
    ControlNumberLabel->setEnabled(numbered);
    // The maximum is changed only for numbered kinds; a disabled edit keeps its last maximum.
    if (numbered) ControlNumberEdit->SetMax(max);
}

void PXMidiSourceGroup::TakeKey(uint32_t key)
{
    // A key that arrives after the group was disabled is dropped.
    if (!client) return;
    const uint8_t status = PXMidiKeyStatus(key);
    const uint32_t channel = PXMidiKeyChannel(key), number = PXMidiKeyNumber(key);
    // Unlike the user-change handlers, this calls neither OnBeforeEdit nor OnEdited.
    Show(status, channel, number);
    client->SetBinding(status, channel, number);
    // Releasing the button ends learn mode once a key is taken.
    QuickMapButton->SetDown(false);
}

void PXMidiSourceGroup::ControllerComboBoxChange()
{
    if (!client) return;
    if (OnBeforeEdit) OnBeforeEdit();
    uint8_t status = 0;
    uint32_t channel = 0, number = 0;
    // The current binding is read first so the channel survives a change of kind.
    client->GetBinding(status, channel, number);
    const int item = ControllerComboBox->currentIndex();
    // With no valid item, the status becomes 0.
    status = item >= 0 && item < static_cast<int>(PXMidiBindingKinds.size()) ? PXMidiBindingKinds[item].status : 0;
    // The old number is carried over only where the new kind takes numbers, for example 40 under
    // the 14-bit kind becomes 8.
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
    // An unselected list (index -1) is written as channel 0.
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
    // A negative or zero entry is written as 0, and a fraction is truncated.
    number = typed > 0 ? static_cast<uint32_t>(typed) : 0;
    client->SetBinding(status, channel, number);
    if (OnEdited) OnEdited();
}

void PXMidiSourceGroup::QuickMapButtonClick()
{
    // The button's state after the click is passed on: true when learning starts, false when it is
    // cancelled.
    if (OnLearnClick) OnLearnClick(QuickMapButton->Down());
}
