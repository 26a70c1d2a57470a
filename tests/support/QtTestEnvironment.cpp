// One QApplication for every widget test of a test program, on the Qt platform the program's
// build names (offscreen unless it runs under an X server launcher).
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <memory>

#ifndef TESSIVOX_QPA_PLATFORM
#define TESSIVOX_QPA_PLATFORM "offscreen"
#endif

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", TESSIVOX_QPA_PLATFORM, 1);
        static int argc = 1;
        static char name[] = "tessivox_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { app.reset(); }

private:
    std::unique_ptr<QApplication> app;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
