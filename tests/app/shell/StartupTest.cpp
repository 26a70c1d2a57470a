/*
 * Drives the start of the program: the splash, the welcome dialog that offers the introduction,
 * and the about box. The splash's OnHide runs HideSplashAndOfferHelp. That shows InitialHelpForm
 * modally unless the registry key kNoInitialHelpKey exists. Because that call blocks,
 * WhenWelcomeOpens answers the dialog from a timer. The tests share the global forms SplashForm,
 * InitialHelpForm and AboutForm with the program, and set or delete the key before starting to
 * choose the path taken.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "KWHelp.h"
#include "MainWindowFixture.h"
#include "PXAutoCreatedForms.h"
#include "Registry.h"
#include "TAboutForm.h"
#include "TInitialHelpForm.h"
#include "TSplashForm.h"
#include "TempDir.h"

#include <filesystem>
#include <fstream>

namespace {

class Startup : public MainWindowTest {};

// Runs `act` on the welcome dialog once it is shown modally, while the returned timer lives.
std::unique_ptr<QTimer> WhenWelcomeOpens(std::function<void(TInitialHelpForm*)> act)
{
    // The timer polls every 5 ms and stops itself before calling act, so act runs at most once
    // even while the dialog stays up. The caller must keep the returned timer alive until the
    // dialog has been answered.
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [t = timer.get(), act] {
        if (InitialHelpForm && InitialHelpForm->isVisible()) {
            t->stop();
            act(InitialHelpForm);
        }
    });
    timer->start(5);
    return timer;
}

}  // namespace

TEST_F(Startup, SplashGoesByItsTimerAndTheKeySuppressesTheWelcome)
{
    SplashForm = new TSplashForm;
    // Hiding the splash leads into the welcome offer, as it does when the program starts.
    SplashForm->OnHide = HideSplashAndOfferHelp;
    SplashForm->ShowAndPaint();
    EXPECT_EQ(SplashForm->size(), QSize(565, 297));
    EXPECT_EQ(SplashForm->HideSplashTimer->interval(), 2000);
    EXPECT_TRUE(SplashForm->HideSplashTimer->isActive());
    Start();
    // Start leaves the key in place, so the offer is skipped.
    ASSERT_TRUE(RegistryKey::KeyExists(kNoInitialHelpKey));
    // The timer fires; with the key present nothing waits for a user.
    EXPECT_TRUE(QTest::qWaitFor([] { return SplashForm == nullptr; }, 5000));
    EXPECT_EQ(SplashForm, nullptr);
    EXPECT_FALSE(InitialHelpForm->isVisible());
}

TEST_F(Startup, WelcomeOfferedUntilTheUserDeclinesForTheFuture)
{
    // With the key gone, the dialog is offered.
    RegistryKey::DeleteKey(kNoInitialHelpKey);
    Start();
    // "&No" without the check box: offered again next time.
    bool seen = false;
    auto watch1 = WhenWelcomeOpens([&seen](TInitialHelpForm* f) {
        seen = true;
        EXPECT_EQ(f->windowTitle(), "Welcome to Tessivox");
        EXPECT_EQ(f->width(), 434);
        EXPECT_GE(f->height(), 141);  // taller only when this system's font needs it
        EXPECT_TRUE(f->Button1->isDefault());
        EXPECT_TRUE(f->Memo1->toPlainText().contains("Would you like to view the introduction now?"));
        // Button2 is "&No"; with the check box clear it must leave no key behind.
        f->Button2->click();
    });
    HideSplashAndOfferHelp();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(RegistryKey::KeyExists(kNoInitialHelpKey));

    // Checked and "&No": the key is made and the dialog never comes again.
    auto watch2 = WhenWelcomeOpens([](TInitialHelpForm* f) {
        // The check box together with "&No" creates the key.
        f->NoFutureCheckBox->setChecked(true);
        f->Button2->click();
    });
    HideSplashAndOfferHelp();
    EXPECT_TRUE(RegistryKey::KeyExists(kNoInitialHelpKey));
    seen = false;
    // This watch must never fire. processEvents gives its timer a turn before seen is read.
    auto watch3 = WhenWelcomeOpens([&seen](TInitialHelpForm* f) {
        seen = true;
        f->Button2->click();
    });
    HideSplashAndOfferHelp();
    QApplication::processEvents();
    EXPECT_FALSE(seen);
}

TEST_F(Startup, WelcomeYesOpensTheIntroduction)
{
    RegistryKey::DeleteKey(kNoInitialHelpKey);
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/help");
    // The test expects "&Yes" to open 2000.html in the help folder. The viewer is replaced so that
    // only the path is recorded.
    std::ofstream(dir.path() + "/help/2000.html") << "<html></html>";
    Start();
    KWSetHelpDirectory(dir.path() + "/help");
    std::string opened;
    KWSetHelpViewer([&opened](const std::string& path) {
        opened = path;
        return true;
    });
    auto watch4 = WhenWelcomeOpens([](TInitialHelpForm* f) {
        // A press on the text sends the focus to "&Yes".
        QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton);
        // The check allows for a dialog that is not the active window, since focus goes only to an
        // active window.
        EXPECT_TRUE(f->Button1->hasFocus() || !f->isActiveWindow());
        f->Button1->click();
    });
    HideSplashAndOfferHelp();
    // The viewer is reset before the lambda's captured string goes out of scope.
    KWSetHelpViewer(nullptr);
    EXPECT_EQ(opened, dir.path() + "/help/2000.html");
}

TEST_F(Startup, AboutBoxShowsTheVersionAndClosesWithOk)
{
    Start();
    EXPECT_EQ(AboutForm->windowTitle(), "About Tessivox");
    const QStringList lines = AboutForm->Memo1->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Tessivox");
    EXPECT_EQ(lines[1], "Version 0.9b1");
    EXPECT_TRUE(AboutForm->Memo1->toPlainText().contains("VST Plug-In SDK"));
    // The item shows the box modally and returns only once the box is closed, so a timer closes it
    // after 20 ms. The result must still read Accepted.
    QTimer::singleShot(20, [] { AboutForm->close(); });
    form->HelpAboutItem->trigger();
    EXPECT_EQ(AboutForm->result(), QDialog::Accepted);
}
