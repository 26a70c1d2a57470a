#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "PXAutoCreatedForms.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "Registry.h"
#include "TMainForm.h"
#include "TNotesForm.h"
#include "TRealTimeEngine.h"

// The program's forms as the start-up makes them (engine, main window, dialogs, notes window), on
// the program's type list, with settings in the test's private folder. The welcome dialog is never
// offered. Command-line errors are collected instead of shown.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegistryKey::DeleteKey("Main Window");
        RegistryKey::DeleteKey("Meters");
        RegistryKey::DeleteKey("Toolbars");
        RegistryKey::Open(kNoInitialHelpKey, true);
        PXContraptionFactory::SetTypeList(TypeList());
    }
    void TearDown() override
    {
        // A document a test changed is closed without saving.
        QTimer discard;
        QObject::connect(&discard, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->button(QMessageBox::No))
                    box->button(QMessageBox::No)->click();
        });
        discard.start(5);
        if (MainForm) MainForm->close();
        DestroyAutoCreatedForms();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }

    virtual PXContraptionFactory::TypeList TypeList() { return PXRegisterContraptionTypes; }

    void Start(const std::vector<std::string>& arguments = {})
    {
        CreateAutoCreatedForms(arguments, [this](int n, const std::string& a) { errors.push_back({n, a}); });
        form = MainForm;
    }

    // The window shown and its start-up work (the command line's document) done.
    void StartShown(const std::vector<std::string>& arguments = {})
    {
        Start(arguments);
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(100, 100, 900, 600);
        form->show();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    struct Error {
        int number;
        std::string argument;
    };
    std::vector<Error> errors;
    TMainForm* form = nullptr;
};
