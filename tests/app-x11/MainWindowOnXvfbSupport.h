#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "KWNullAudio.h"
#include "PXAutoCreatedForms.h"
#include "PXContraptionFactory.h"
#include "Registry.h"
#include "TMainForm.h"

// The program's forms made afresh (no remembered window or toolbar places, no first-run help) over
// `types`, the main window shown at 1000 x `height` and exposed.
inline void ShowFreshMainWindow(PXContraptionFactory::TypeList types, int height)
{
    RegistryKey::DeleteKey("Main Window");
    RegistryKey::DeleteKey("Toolbars");
    RegistryKey::Open(kNoInitialHelpKey, true);
    KWNullAudio::ResetHooks();
    PXContraptionFactory::SetTypeList(types);
    CreateAutoCreatedForms({});
    MainForm->setWindowState(Qt::WindowNoState);
    MainForm->setGeometry(20, 20, 1000, height);
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
}

// Closes the main window, answering "No" to saving a changed document, and destroys the forms.
inline void CloseMainWindowWithoutSaving()
{
    QTimer discard;
    QObject::connect(&discard, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
    });
    discard.start(5);
    if (MainForm) MainForm->close();
    DestroyAutoCreatedForms();
}

// What the screen shows over `window`'s frame (and `widen` pixels right of it), saved as
// `name`.png among the tests' renders for a person to look at.
inline void SaveScreenOver(const QWidget& window, const char* name, int widen = 0)
{
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    const QRect frame = window.frameGeometry().adjusted(0, 0, widen, 0);
    window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QString(TESSIVOX_RENDER_DIR) + "/" + name + ".png");
}
