// Renders the program's windows to PNG files in the build folder, to be looked at, and checks what
// a user would see at once: sizes, that nothing is blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

#include <set>

#include "MainWindowFixture.h"
#include "PXAutoCreatedForms.h"
#include "PXDocument.h"
#include "TAboutForm.h"
#include "TInitialHelpForm.h"
#include "TNotesForm.h"
#include "TSplashForm.h"

namespace {

// Saves the picture and says how many colours it holds (a blank window holds one or two).
int Save(QWidget* w, const char* name)
{
    const QImage image = w->grab().toImage();
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    image.save(QString(TESSIVOX_RENDER_DIR) + "/" + name + ".png");
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

class Render : public MainWindowTest {};

}  // namespace

TEST_F(Render, ProgramWindows)
{
    StartShown({TESSIVOX_EXAMPLE_DOCUMENT});
    form->resize(1000, 640);
    QApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), "first-patch - Tessivox");  // the document's title: no extension
    EXPECT_GT(Save(form, "main-window"), 20);

    TSplashForm splash;
    splash.HideSplashTimer->stop();
    EXPECT_GT(Save(&splash, "splash"), 20);
    EXPECT_GT(Save(AboutForm, "about"), 10);
    EXPECT_GT(Save(InitialHelpForm, "welcome"), 10);
    NotesForm->Memo->setPlainText("Patch notes:\n- TestGen at 440 Hz into SoundOut\n- raise the level slowly");
    form->ShowNotesWindow();
    QApplication::processEvents();
    EXPECT_GT(Save(NotesForm, "notes"), 5);
}
