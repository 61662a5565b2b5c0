// Every desktop test executable runs its tests inside one QApplication, linked into each as an
// object of its own, since nothing in a test names this file.
#include <QApplication>

#include <gtest/gtest.h>

namespace korvane::desktop::testing {
namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qApp) return;
        static int argc = 1;
        static char name[] = "korvane_desktop_tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }

    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment());

} // namespace
} // namespace korvane::desktop::testing
