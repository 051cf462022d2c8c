#pragma once

#include "Application.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, so that handlers connected
// through guarded report their failures as the program does.
#define KAMERA_TEST_MAIN(TestClass)         \
  int main(int argc, char** argv) {         \
    TApplication application(argc, argv);   \
    QTEST_DISABLE_KEYPAD_NAVIGATION         \
    TestClass test;                         \
    return QTest::qExec(&test, argc, argv); \
  }
