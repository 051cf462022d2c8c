// What the folder for Windows holds, read here without Wine: kamera.exe carries the program's
// icon (resources/icons/kamera.ico) as its icon group, which Windows shows for the program file,
// its Start menu entry and its taskbar button.
#include "WindowsBuild.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

class TestWindowsFolder : public QObject {
  Q_OBJECT

private slots:
  void programFileHasTheIcon();
};

void TestWindowsFolder::programFileHasTheIcon() {
  QFile icon(QStringLiteral(RESOURCES_DIR "/icons/kamera.ico"));
  QVERIFY(icon.open(QIODevice::ReadOnly));
  const QByteArray expected = icon.readAll();

  // icoutils' wrestool puts the group and its images back together as an .ico file.
  QProcess wrestool;
  wrestool.start(QStringLiteral("wrestool"),
                 {QStringLiteral("--extract"), QStringLiteral("--type=group_icon"),
                  WindowsBuildFolder + QStringLiteral("/kamera/kamera.exe")});
  QVERIFY2(wrestool.waitForFinished(10000), "wrestool (icoutils) did not run");
  QCOMPARE(wrestool.exitCode(), 0);
  const QByteArray extracted = wrestool.readAllStandardOutput();
  QVERIFY2(extracted.startsWith(expected), "kamera.exe's icon is not the program's");
  // What follows is zero bytes of padding that wrestool adds, nothing of another picture.
  const QByteArray rest = extracted.mid(expected.size());
  QVERIFY(std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; }));
}

QTEST_GUILESS_MAIN(TestWindowsFolder)
#include "tst_windows_folder.moc"
