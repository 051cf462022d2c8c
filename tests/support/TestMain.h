#pragma once

#include "Application.h"
#include "ModalCatcher.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, so that handlers connected
// through guarded report their failures as the program does; a modal window that shows while no
// ModalCatcher waits for it fails the running test at once with its text.
#define KAMERA_TEST_MAIN(TestClass)                                                            \
  int main(int argc, char** argv) {                                                            \
    TApplication application(argc, argv);                                                      \
    QTEST_DISABLE_KEYPAD_NAVIGATION                                                            \
    ModalCatcher::onUnexpected([](const QString& what) {                                       \
      QTest::qFail(qPrintable(QStringLiteral("a window nobody waits for: ") + what), __FILE__, \
                   __LINE__);                                                                  \
    });                                                                                        \
    TestClass test;                                                                            \
    return QTest::qExec(&test, argc, argv);                                                    \
  }
