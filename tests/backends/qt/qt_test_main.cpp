// One QApplication for every backend test. Listing the tests (test discovery at build time)
// needs no display, so no application is made for it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

// Between tests, runs the application loop once: windows deleted later are deleted, and a
// program end that a test caused (which leaves every later loop returning at once until the
// application loop runs again) is cleared.
class SettleBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettleBetweenTests);
    return RUN_ALL_TESTS();
}
