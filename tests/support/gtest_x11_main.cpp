// Test entry of the tests that want a real X server: the display test.sh
// started (VARNOK05_TEST_DISPLAY), else the offscreen platform, where
// those tests skip themselves.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsEmpty("VARNOK05_TEST_DISPLAY")) {
        qputenv("DISPLAY", qgetenv("VARNOK05_TEST_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
