// The dialogs of a control's parameter menu, opened with the real pointer in the program's main
// window. Set Value: its edits show the value as the property's units show it (silence as "-oo",
// which may be typed too), and OK on an edit left alone stores the value it had, to the bit.
// Parameter Modulation: a smoothing time shows as it was typed, silence reads "-oo" in the limits
// and the curve's readout, and the dialog opened by F3 with no parameter shows no source.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DQDoubleProperty.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "KWNumberEdit.h"
#include "KWPatcherPanel.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXMidiControlClient.h"
#include "PXMidiSourceGroup.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "TConfigAutomationForm.h"
#include "TContraptionForm.h"
#include "TContraptionFormState.h"
#include "TMainForm.h"
#include "TMappingCurvePaintBox.h"
#include "TSetValueForm.h"
#include "TimedSteps.h"
#include "XTestInput.h"

// Last: the X headers define macros that clash with names above.
#include <X11/keysym.h>

namespace {

QPoint Centre(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// Keys for the characters of `text` (digits, ".", "-" and letters).
void TypeText(XTestInput& input, const char* text)
{
    for (const char* c = text; *c; ++c) {
        unsigned long keysym = static_cast<unsigned char>(*c);  // Latin-1 keysyms are the characters
        if (*c == '.') keysym = XK_period;
        if (*c == '-') keysym = XK_minus;
        input.KeyClick(keysym);
    }
}

void SelectAllAndType(XTestInput& input, const char* text)
{
    input.Key(XK_Control_L, true);
    input.KeyClick(XK_a);
    input.Key(XK_Control_L, false);
    TypeText(input, text);
}

// A step that needs nothing to be up.
std::function<bool()> Do(std::function<void()> act)
{
    return [act] {
        act();
        return true;
    };
}

// The modal dialog of class T that is up, or null.
template <class T>
T* Modal()
{
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// A step run on the modal dialog of class T once it is up.
template <class T>
std::function<bool()> OnDialog(std::function<void(T*)> act)
{
    return [act] {
        T* dialog = Modal<T>();
        if (!dialog) return false;
        act(dialog);
        return true;
    };
}

// Steps that open a control's parameter menu at `at` and choose `item`, then `next`.
Steps FromParameterMenu(XTestInput& input, QPoint at, const char* item, const Steps& next)
{
    Steps steps = {
        Do([&input, at] { input.Move(at); }),
        Do([&input, at] { input.Click(at, 3); }),
        [&input, item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return false;
            for (QAction* a : menu->actions())
                if (a->text() == item) input.Move(menu->mapToGlobal(menu->actionGeometry(a).center()));
            return true;
        },
        Do([&input] { input.Click(QCursor::pos()); }),
    };
    return Then(steps, next);
}

TEST(SetValueOnXvfb, EditsShowTheUnitsTextAndOkLeavesAnUneditedValueAsItWas)
{
    XTestInput input;
    ASSERT_TRUE(input.IsOpen()) << "no X display";
    ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
    if (testing::Test::HasFatalFailure()) return;

    struct Case {
        const char* type;
        const char* property;
        const char* control;
        const char* stored;  // the value as a document holds it
        std::string primary, secondary;
    };
    const Case cases[] = {
        {"TestGen", "Amplitude", "VolumeKnob", "0.501187", "-6.00", {}},       // -6 dB
        {"RissetTones", "Range", "RangeRangeSlider", "80.3 3999.7", "3999.70", "80.30"},
        {"RissetTones", "Spacing", "SpacingSlider", "1.5", "702", {}},          // cents
        {"Arpeggiator", "RandomSkip", "RandomSkipKnob", "0.333333", "33", {}},  // percent
        {"MGain", "Gain", "GainKnob", "0", "-oo", {}},                          // silence, "-oo dB"
    };
    PXDocument* document = PXDocument::Instance();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + "." + k.property);
        PXContraption* c = document->NewContraption(k.type, nullptr);
        ASSERT_NE(c, nullptr);
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        DQProperty* property = table->FindProperty(k.property);
        ASSERT_NE(property, nullptr);
        std::istringstream text(k.stored);
        property->Read(text);
        c->ShowForm();
        auto* window = dynamic_cast<TContraptionForm*>(c->GetFormState().form);
        ASSERT_NE(window, nullptr);
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(k.control));
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->isVisible() && !control->visibleRegion().isEmpty(); }, 3000));

        std::string primary, secondary;
        bool dialogSeen = false;
        const QPoint at = Centre(control);
        RunSteps(FromParameterMenu(input, at, "Set Value...", {
            OnDialog<TSetValueForm>([&](TSetValueForm* dialog) {
                dialogSeen = true;
                primary = dialog->PrimaryValueEdit->Editor()->text().toStdString();
                if (dialog->SecondaryValueEdit->isVisible()) secondary = dialog->SecondaryValueEdit->Editor()->text().toStdString();
                QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
                dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/set-value-%1-%2.png").arg(k.type, k.property));
                input.Move(Centre(dialog->OKButton));
            }),
            Do([&] { input.Click(QCursor::pos()); }),
        }));
        ASSERT_TRUE(dialogSeen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK closed the dialog";
        EXPECT_EQ(primary, k.primary);
        EXPECT_EQ(secondary, k.secondary);
        // The same value, to the last bit of its 32- or 64-bit number.
        if (auto* d = dynamic_cast<DQDoubleProperty*>(property)) {
            EXPECT_EQ(d->Get(), std::stod(k.stored));
        }
        if (auto* r = dynamic_cast<DQRangeProperty*>(property)) {
            std::istringstream bounds(k.stored);
            double low = 0.0, high = 0.0;
            bounds >> low >> high;
            EXPECT_EQ(r->GetLow(), static_cast<float>(low));
            EXPECT_EQ(r->GetHigh(), static_cast<float>(high));
        }
        c->GetFormState().CloseForm();
    }
    CloseMainWindowWithoutSaving();
}

// An MGain's window in the program's main window, its gain read from `stored` (as a document
// holds it), and its knob shown.
class GainDialogsOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input.IsOpen()) << "no X display";
        ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
    }

    void TearDown() override
    {
        if (gain) gain->GetFormState().CloseForm();
        CloseMainWindowWithoutSaving();
    }

    QWidget* Knob(const char* stored)
    {
        gain = PXDocument::Instance()->NewContraption("MGain", nullptr);
        if (!gain) return nullptr;
        std::istringstream text(stored);
        gain->GetSignalProcessor()->GetPropertyTable()->FindProperty("Gain")->Read(text);
        gain->ShowForm();
        auto* window = dynamic_cast<TContraptionForm*>(gain->GetFormState().form);
        QWidget* knob = window ? window->findChild<QWidget*>(QStringLiteral("GainKnob")) : nullptr;
        if (!knob || !QTest::qWaitFor([&] { return knob->isVisible() && !knob->visibleRegion().isEmpty(); }, 3000))
            return nullptr;
        return knob;
    }

    XTestInput input;
    PXContraption* gain = nullptr;
};

// Typed silence: "-oo" in the field of a gain that was 0 dB stores a gain of exactly 0, and the
// dialog opened again shows "-oo".
TEST_F(GainDialogsOnXvfb, SetValueTakesTypedMinusInfinityAsSilence)
{
    QWidget* knob = Knob("1");
    ASSERT_NE(knob, nullptr);
    auto* property = dynamic_cast<DQDoubleProperty*>(gain->GetSignalProcessor()->GetPropertyTable()->FindProperty("Gain"));
    ASSERT_NE(property, nullptr);
    std::string shownFirst, shownAgain;
    RunSteps(FromParameterMenu(input, Centre(knob), "Set Value...", {
        OnDialog<TSetValueForm>([&](TSetValueForm* dialog) {
            shownFirst = dialog->PrimaryValueEdit->Editor()->text().toStdString();
            input.Move(Centre(dialog->PrimaryValueEdit->Editor()));
        }),
        Do([&] { input.Click(QCursor::pos()); }),
        Do([&] { SelectAllAndType(input, "-oo"); }),
        Do([&] { input.KeyClick(XK_Return); }),
    }));
    EXPECT_EQ(Modal<TSetValueForm>(), nullptr) << "Return pressed OK";
    EXPECT_EQ(shownFirst, "0.00");
    EXPECT_EQ(property->Get(), 0.0) << "silence itself";

    RunSteps(FromParameterMenu(input, Centre(knob), "Set Value...", {
        OnDialog<TSetValueForm>([&](TSetValueForm* dialog) {
            shownAgain = dialog->PrimaryValueEdit->Editor()->text().toStdString();
            input.KeyClick(XK_Escape);
        }),
    }));
    EXPECT_EQ(shownAgain, "-oo");
}

// The Mapping page of a gain: the limits read as the units show values, silence as "-oo" (in the
// lower limit and in the curve's readout); a smoothing time typed as 0.2 is stored as that 32-bit
// time and shows "0.2" when the dialog opens again.
TEST_F(GainDialogsOnXvfb, ModulationMappingShowsSilenceAndTheSmoothingAsTyped)
{
    QWidget* knob = Knob("0");
    ASSERT_NE(knob, nullptr);

    const auto mappingPage = OnDialog<TConfigAutomationForm>([this](TConfigAutomationForm* dialog) {
        QTabBar* tabs = dialog->PageControl1->tabBar();
        input.Click(tabs->mapToGlobal(tabs->tabRect(1).center()));
    });
    std::string upper, lower, readout, smoothingShown;
    RunSteps(FromParameterMenu(input, Centre(knob), "Setup Modulation...", {
        mappingPage,
        OnDialog<TConfigAutomationForm>([&](TConfigAutomationForm* dialog) {
            upper = dialog->UpperLimitEdit->Editor()->text().toStdString();
            lower = dialog->LowerLimitEdit->Editor()->text().toStdString();
            // The curve's left edge: the lower limit's value.
            const PXCurveGeometry g =
                PXCurveGeometry::For(dialog->MappingCurvePaintBox->width(), dialog->MappingCurvePaintBox->height());
            input.Move(dialog->MappingCurvePaintBox->mapToGlobal(QPoint(g.ox, g.oy + 64)));
        }),
        [&] {
            TConfigAutomationForm* dialog = Modal<TConfigAutomationForm>();
            if (!dialog || !dialog->MapOutputLabel->isVisible()) return false;
            readout = dialog->MapOutputLabel->text().toStdString();
            input.Move(Centre(dialog->SmoothingEdit->Editor()));
            return true;
        },
        Do([&] { input.Click(QCursor::pos()); }),
        Do([&] { SelectAllAndType(input, "0.2"); }),
        OnDialog<TConfigAutomationForm>([&](TConfigAutomationForm* dialog) { input.Move(Centre(dialog->OKButton)); }),
        Do([&] { input.Click(QCursor::pos()); }),
    }));
    EXPECT_EQ(upper, "12.04") << "as the units show the maximum, 4";
    EXPECT_EQ(lower, "-oo");
    EXPECT_EQ(readout, "-oo dB");
    auto* controller = dynamic_cast<PXContinuousPropertyController*>(gain->GetControllerTable().Controller(0));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetSmoothing(), 0.2f);

    RunSteps(FromParameterMenu(input, Centre(knob), "Setup Modulation...", {
        mappingPage,
        OnDialog<TConfigAutomationForm>([&](TConfigAutomationForm* dialog) {
            smoothingShown = dialog->SmoothingEdit->Editor()->text().toStdString();
            QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
            dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/modulation-gain-mapping.png"));
            input.KeyClick(XK_Escape);
        }),
    }));
    EXPECT_EQ(smoothingShown, "0.2");
    EXPECT_EQ(controller->GetSmoothing(), 0.2f) << "reopening stored nothing";
}

// F3 opens the dialog with no parameter: after a parameter with a MIDI source was shown, the
// source's controls are empty, as are the limits and the smoothing.
TEST_F(GainDialogsOnXvfb, ModulationOpenedWithNoParameterShowsNoSource)
{
    QWidget* knob = Knob("1");
    ASSERT_NE(knob, nullptr);
    gain->GetControllerTable().Controller(0)->GetPrimaryMidiClient()->SetBinding(0xB0, 2, 7);

    std::string before;
    RunSteps(FromParameterMenu(input, Centre(knob), "Setup Modulation...", {
        OnDialog<TConfigAutomationForm>([&](TConfigAutomationForm* dialog) {
            before = dialog->Primary->ControllerComboBox->currentText().toStdString();
            input.KeyClick(XK_Escape);
        }),
    }));
    EXPECT_EQ(before, "7 bit Control Change");

    QWidget* patcher = MainForm->PatcherPanel->viewport();
    const QPoint empty = patcher->mapToGlobal(QPoint(patcher->width() - 20, patcher->height() - 20));
    std::vector<std::string> shown;
    RunSteps({
        Do([&] { input.Move(empty); }),
        Do([&] { input.Click(empty); }),
        Do([&] { input.KeyClick(XK_F3); }),
        OnDialog<TConfigAutomationForm>([&](TConfigAutomationForm* dialog) {
            EXPECT_EQ(dialog->ShownController(), nullptr);
            shown = {dialog->Primary->ControllerComboBox->currentText().toStdString(),
                     dialog->Primary->ChannelComboBox->currentText().toStdString(),
                     dialog->Primary->ControlNumberEdit->Editor()->text().toStdString(),
                     dialog->UpperLimitEdit->Editor()->text().toStdString(),
                     dialog->LowerLimitEdit->Editor()->text().toStdString(),
                     dialog->SmoothingEdit->Editor()->text().toStdString()};
            QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
            dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/modulation-no-parameter.png"));
            input.KeyClick(XK_Escape);
        }),
    });
    EXPECT_EQ(shown, std::vector<std::string>(6)) << "controller, channel, number, limits, smoothing";
}

}  // namespace
