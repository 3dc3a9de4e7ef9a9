#pragma once

#include "test_env.h"
#include "ui/app/startup.h"

#include <QApplication>

// Test main for widget tests: isolated environment, offscreen widgets.
#define VANTYX_UI_TEST_MAIN(TestObject)                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        vantyx::test::isolateEnvironment();                                                                            \
        QApplication app(argc, argv);                                                                                  \
        prepareApplication();                                                                                          \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        const int failures = QTest::qExec(&tc, argc, argv);                                                            \
        vantyx::test::endOpenReplies();                                                                                \
        return failures;                                                                                               \
    }
