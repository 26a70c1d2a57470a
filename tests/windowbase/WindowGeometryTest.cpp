// Every window of the type list as a user sees it in the font in use: each caption whole in its
// room, no control over another, every control inside the window. One picture per window.
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQPropertyUnits.h"
#include "KWCaptionFit.h"
#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "KWQLSlider.h"
#include "PXPropertyControlBinding.h"
#include "PXTestSignalGenerator.h"
#include "PXValueHintWindow.h"
#include "PXTransportGlyphs.h"
#include "TArpeggiatorForm.h"
#include "TTestGenForm.h"
#include "VSTContraptionMaker.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Children laid out like the window itself: group boxes and plain panels.
bool IsPanel(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w)) return true;
    const char* name = w->metaObject()->className();
    return qstrcmp(name, "QFrame") == 0 || qstrcmp(name, "QWidget") == 0;
}

int WidestItem(const QComboBox* box)
{
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    return widest;
}

// The failures of one container's children, in words; recurses into panels.
void CheckChildren(const QWidget* container, const QRect& client, const std::string& path,
                   const QWidget* header, std::vector<std::string>& faults)
{
    std::vector<const QWidget*> children;
    for (const QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && w->isVisibleTo(container) && w != header) children.push_back(w);
    for (size_t i = 0; i < children.size(); ++i) {
        const QWidget* w = children[i];
        const std::string name = path + "/" + w->objectName().toStdString();
        if (!client.contains(w->geometry()))
            faults.push_back(name + " lies outside its window's client area");
        for (size_t j = i + 1; j < children.size(); ++j) {
            // A knob's round dial leaves the corners of its square free.
            const QWidget* other = children[j];
            if (KWCoveredInRows(other, w->y(), w->geometry().bottom()).intersects(w->geometry()) &&
                KWCoveredInRows(w, other->y(), other->geometry().bottom()).intersects(other->geometry()))
                faults.push_back(name + " overlaps " + children[j]->objectName().toStdString());
        }
        if (KWIsCaption(w) && KWCaptionWidth(w) > w->width())
            faults.push_back(name + " needs " + std::to_string(KWCaptionWidth(w)) + " px, has " +
                             std::to_string(w->width()));
        if (auto* group = qobject_cast<const QGroupBox*>(w); group && !group->title().isEmpty()) {
            if (group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width())
                faults.push_back(name + "'s title is cut");
        }
        if (auto* box = qobject_cast<const QComboBox*>(w); box && WidestItem(box) > KWComboBoxTextRoom(box))
            faults.push_back(name + "'s widest item needs " + std::to_string(WidestItem(box)) + " px, has " +
                             std::to_string(KWComboBoxTextRoom(box)));
        if (auto* edit = qobject_cast<const KWNumberEdit*>(w)) {
            const QLineEdit* line = edit->Editor();
            if (line->fontMetrics().horizontalAdvance(line->text()) > line->width() - 5)
                faults.push_back(name + " cuts its value " + line->text().toStdString());
        }
        if (IsPanel(w)) {
            const QRect inner = qobject_cast<const QGroupBox*>(w) ? w->rect() : w->contentsRect();
            CheckChildren(w, inner, name, nullptr, faults);
        }
    }
}

// The value hint of every knob and slider holds the texts of both ends of its range whole (a "+" is
// wider than a "-" in most fonts).
void CheckValueHints(TContraptionForm* form, DQPropertyTable* table, std::vector<std::string>& faults)
{
    for (int i = 0; i < table->GetCount(); ++i) {
        PXPropertyControlBinding* binding = form->BindingOf(i);
        QWidget* control = binding ? binding->Control() : nullptr;
        if (!qobject_cast<KWQLKnob*>(control) && !qobject_cast<KWQLSlider*>(control)) continue;
        const DQPropertyInfo* info = table->GetPropertyInfo(i);
        if (!info || !info->GetUnits()) continue;
        QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        for (double value : {info->GetMinimum(), info->GetMaximum()}) {
            const QString text = QString::fromStdString(info->GetUnits()->Format(value));
            if (form->ValueHint()->width() < form->ValueHint()->TextWidth(text) + 6)
                faults.push_back(control->objectName().toStdString() + "'s hint cuts " + text.toStdString());
        }
        QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    }
}

using WindowGeometryTest = WindowTest;

TEST_F(WindowGeometryTest, EveryWindowOfTheTypeListShowsItsCaptionsWholeWithoutOverlaps)
{
    // The windows are measured in the font the desktop gives the program (not a stand-in).
    const QFontInfo desktop(QApplication::font());
    std::cout << "font in use: " << desktop.family().toStdString() << "\n";

    PXContraptionFactory& factory = PXContraptionFactory::Instance();
    int windows = 0;
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(i);
        // Plug-in windows depend on the plug-ins installed; the test type is not the program's.
        if (dynamic_cast<const VSTContraptionMaker*>(maker) || maker == &kindsMaker) continue;
        const std::string type = maker->GetTypeName();
        SCOPED_TRACE(type);
        PXContraption* c = Make(type);
        ASSERT_NE(c, nullptr);
        auto* form = Open<TContraptionForm>(c);
        if (!form) continue;  // a type without a window
        ++windows;
        EXPECT_EQ(QFontInfo(form->font()).family(), desktop.family());
        std::vector<std::string> faults;
        const QRect client = form->rect().adjusted(TContraptionForm::kFrame, TContraptionForm::kFrame,
                                                   -TContraptionForm::kFrame, -TContraptionForm::kFrame);
        CheckChildren(form, client, type, form->_PXHeaderPanel, faults);
        CheckValueHints(form, c->GetSignalProcessor()->GetPropertyTable(), faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
        Render(form, ("windows-" + type + ".png").c_str());
    }
    EXPECT_GE(windows, 40);
}

// A number edit without the focus shows the start of its value, all its digits kept, whether the
// value came with the window or arrived later (automation playing).
TEST_F(WindowGeometryTest, NumberEditsWithoutTheFocusShowTheStartOfTheirValue)
{
    PXContraption* c = Make("TestGen");
    auto& generator = *static_cast<PXTestSignalGenerator*>(c->GetSignalProcessor());
    generator.Frequency.Set(4697.43);
    auto* form = Open<TTestGenForm>(c);
    ASSERT_NE(form, nullptr);
    const QLineEdit* line = form->FrequencyEdit->Editor();
    const auto showsStart = [line] { return line->cursorPosition() == 0 && line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <= 3; };
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("4697.4"))) << line->text().toStdString();
    EXPECT_TRUE(showsStart());

    generator.Frequency.Set(6074.38202247191);
    form->PropertyChanged(form->PropertyIndex("Frequency"), false);
    FlushAllContraptionForms();
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("6074.38"))) << line->text().toStdString();
    EXPECT_TRUE(showsStart());

    // While the user types, the edit scrolls as edits do; leaving it shows the start again.
    QWidget* top = form->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    form->FrequencyEdit->setFocus();
    ASSERT_TRUE(line->hasFocus());
    QTest::keyClick(form->FrequencyEdit->Editor(), Qt::Key_End);
    EXPECT_EQ(line->cursorPosition(), line->text().size());
    form->FrequencyEdit->clearFocus();
    EXPECT_TRUE(showsStart());
}

// The group box of the Arpeggiator's random knobs shows its caption, and the knobs stand on the
// group box's face without a square of another shade around them.
TEST_F(WindowGeometryTest, ArpeggiatorRandomGroupShowsItsCaptionAndKnobsOnItsFace)
{
    auto* form = Open<TArpeggiatorForm>(Make("Arpeggiator"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->RandomGroupBox->title(), QStringLiteral("Random"));
    const QImage picture = form->grab().toImage();
    for (const KWQLKnob* knob : {form->RandomSkipKnob, form->RandomRepeatKnob}) {
        const QPoint corner = knob->mapTo(form, QPoint(1, 1));   // inside the knob, off its rings
        const QPoint beside = knob->mapTo(form, QPoint(-3, 1));  // the group box's face next to it
        EXPECT_EQ(picture.pixel(corner), picture.pixel(beside)) << knob->objectName().toStdString();
    }
}

// A disabled transport button draws its glyph in the disabled ink, the record dot too.
TEST(TransportGlyphs, DisabledGlyphsHaveNoColour)
{
    for (PXTransportGlyph glyph : {PXTransportGlyph::Play, PXTransportGlyph::Record, PXTransportGlyph::RecordPaused}) {
        const QImage image = TransportGlyph(glyph).pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 0) continue;
                ++inked;
                EXPECT_LE(std::abs(c.red() - c.blue()), 8) << "a coloured pixel at " << x << "," << y;
            }
        EXPECT_GT(inked, 0);
    }
}

}  // namespace
}  // namespace windowtest
