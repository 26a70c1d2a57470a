// The "?" button in the header of contraption windows, clicked with the real pointer in the
// program's main window: it opens the type's help page, as the help pages beside the program
// hold it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <string>
#include <vector>

#include "KWFlatButton.h"
#include "KWHelp.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "TContraptionForm.h"
#include "TContraptionFormState.h"
#include "XTestInput.h"

namespace {

TEST(HelpButtonsOnXvfb, TheQuestionMarkOpensTheTypesPage)
{
    XTestInput input;
    ASSERT_TRUE(input.IsOpen()) << "no X display";
    ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
    if (testing::Test::HasFatalFailure()) return;
    // The pages installed beside the program; the browser is the test's.
    KWSetHelpDirectory(TESSIVOX_HELP_DIR);
    std::vector<std::string> opened;
    KWSetHelpViewer([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });

    struct Case {
        const char* type;
        int page;
    };
    const Case cases[] = {
        {"Arpeggiator", 1030}, {"RissetTones", 1031}, {"RissetFilters", 1032}, {"Zezezorev", 1033}, {"TestGen", 1002},
    };
    PXDocument* document = PXDocument::Instance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        PXContraption* c = document->NewContraption(k.type, nullptr);
        ASSERT_NE(c, nullptr);
        c->ShowForm();
        auto* window = dynamic_cast<TContraptionForm*>(c->GetFormState().form);
        ASSERT_NE(window, nullptr);
        QWidget* help = window->_PXHelpButton;
        ASSERT_TRUE(QTest::qWaitFor([&] { return help->isVisible() && !help->visibleRegion().isEmpty(); }, 3000));

        opened.clear();
        const QPoint at = help->mapToGlobal(help->rect().center());
        input.Move(at);
        QTest::qWait(60);
        input.Click(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 3000)) << "the button opened nothing";
        EXPECT_EQ(opened, std::vector<std::string>{std::string(TESSIVOX_HELP_DIR) + "/" + std::to_string(k.page) +
                                                   ".html"});
        c->GetFormState().CloseForm();
    }
    KWSetHelpViewer(nullptr);
    CloseMainWindowWithoutSaving();
}

}  // namespace
