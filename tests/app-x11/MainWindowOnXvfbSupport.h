#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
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
