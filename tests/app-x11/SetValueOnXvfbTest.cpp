// The Set Value dialog opened from a control's parameter menu with the real pointer, in the
// program's main window: its edits show the value as the property's units show it, and OK on an
// edit left alone stores the value it had, to the bit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DQDoubleProperty.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "KWNumberEdit.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "TContraptionForm.h"
#include "TContraptionFormState.h"
#include "TSetValueForm.h"
#include "XTestInput.h"

namespace {

// Steps run one after the other from a timer, so that they go on inside the modal loops that the
// events themselves start (the parameter menu, the dialog).
void RunSteps(const std::vector<std::function<void()>>& steps)
{
    size_t next = 0;
    QTimer timer;
    timer.setInterval(150);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < steps.size()) steps[next++]();
        if (next >= steps.size()) timer.stop();
    });
    timer.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next >= steps.size(); }, 20000));
    QTest::qWait(300);
}

QPoint Centre(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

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
        RunSteps({
            [&] { input.Move(at); },
            [&] { input.Click(at, 3); },
            [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr) << "no parameter menu";
                for (QAction* a : menu->actions())
                    if (a->text() == "Set Value...") input.Move(menu->mapToGlobal(menu->actionGeometry(a).center()));
            },
            [&] { input.Click(QCursor::pos()); },
            [&] {
                auto* dialog = qobject_cast<TSetValueForm*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr) << "no Set Value dialog";
                dialogSeen = true;
                primary = dialog->PrimaryValueEdit->Editor()->text().toStdString();
                if (dialog->SecondaryValueEdit->isVisible()) secondary = dialog->SecondaryValueEdit->Editor()->text().toStdString();
                QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
                dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/set-value-%1-%2.png").arg(k.type, k.property));
                input.Move(Centre(dialog->OKButton));
            },
            [&] { input.Click(QCursor::pos()); },
        });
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

}  // namespace
