// The demo as a newcomer meets it on a desktop: with a window manager, the simulator's window
// beside the panel's rather than under it, and closing either window ends the demo, both programs
// and the folder it made. Each case has an X server and a window manager of its own.
#include "DieWithParent.h"
#include "WindowManager.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

const QString Panel = QStringLiteral("Form1");
const QString Simulator = QStringLiteral("kamera-adapter");

// Looks at the display until the condition holds or 15 s have passed.
bool waitFor(const std::function<bool()>& condition) {
  const QDeadlineTimer deadline(15000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

}  // namespace

class TestEndToEndDemo : public QObject {
  Q_OBJECT

private slots:
  void closingEitherEndsBoth_data();
  void closingEitherEndsBoth();
};

void TestEndToEndDemo::closingEitherEndsBoth_data() {
  QTest::addColumn<QString>("closed");
  QTest::newRow("the simulator's window closed") << Simulator;
  QTest::newRow("the panel's window closed") << Panel;
}

void TestEndToEndDemo::closingEitherEndsBoth() {
  QFETCH(QString, closed);
  std::unique_ptr<XvfbServer> server;
  try {
    server = std::make_unique<XvfbServer>(QSize(1280, 1024));
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  const WindowManager manager(server->display());
  QVERIFY2(manager.started(), "the window manager did not start");

  QTemporaryDir scratch;  // the demo's TMPDIR and XDG_RUNTIME_DIR
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), server->display());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("TMPDIR"), scratch.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
  for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR",
                           "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "KAMERA_PORTS"})
    environment.remove(QString::fromLatin1(name));
  QProcess demo;
  demo.setProcessEnvironment(environment);
  demo.setProcessChannelMode(QProcess::ForwardedChannels);
  dieWithParent(demo);
  demo.start(QStringLiteral(DEMO_PROGRAM), {QStringLiteral(BUILD_DIR)});
  QVERIFY(demo.waitForStarted());
  const auto stop = qScopeGuard([&] { endProcess(demo, 5000); });

  XClient x(server->display());
  XWindowId panel = 0, simulator = 0;
  QRect panelFrame, simulatorFrame;
  QVERIFY2(waitFor([&] {
             panel = x.findViewable(Panel);
             simulator = x.findViewable(Simulator);
             panelFrame = panel ? x.frame(panel) : QRect();
             simulatorFrame = simulator ? x.frame(simulator) : QRect();
             return !panelFrame.isEmpty() && !simulatorFrame.isEmpty();
           }),
           "the two framed windows did not come up");
  // Side by side: the screen has room for both.
  QVERIFY2(!panelFrame.intersects(simulatorFrame),
           qPrintable(QStringLiteral("panel %1,%2 %3x%4, simulator %5,%6 %7x%8")
                          .arg(panelFrame.x())
                          .arg(panelFrame.y())
                          .arg(panelFrame.width())
                          .arg(panelFrame.height())
                          .arg(simulatorFrame.x())
                          .arg(simulatorFrame.y())
                          .arg(simulatorFrame.width())
                          .arg(simulatorFrame.height())));
  QVERIFY(QRect(0, 0, 1280, 1024).contains(simulatorFrame));

  QVERIFY(x.requestClose(closed == Panel ? panel : simulator));
  QVERIFY2(demo.waitForFinished(15000), "the demo did not end");
  QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
  QCOMPARE(demo.exitCode(), 0);
  // Neither window is left, nor the folder with the simulator's port.
  QVERIFY(waitFor([&] { return !x.findViewable(Panel) && !x.findViewable(Simulator); }));
  QCOMPARE(QDir(scratch.path()).entryList({QStringLiteral("kamera-demo.*")}, QDir::AllEntries),
           QStringList());
}

QTEST_GUILESS_MAIN(TestEndToEndDemo)

#include "tst_e2e_demo.moc"
