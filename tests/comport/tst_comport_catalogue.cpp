#include "ComTexts.h"
#include "EComPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

// The catalogue is read once per process, so this program sets LANG and places a catalogue
// beside itself before the first message is made.
class ComPortCatalogue : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void messagesAreTranslated();

private:
  QString m_folder;
};

void ComPortCatalogue::initTestCase() {
  m_folder = QCoreApplication::applicationDirPath() + QStringLiteral("/locale/xx_TEST");
  QVERIFY(QDir().mkpath(m_folder));
  QFile file(m_folder + QStringLiteral("/comport.txt"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(
      "# test catalogue\nWriteFile function failed=B\xc5\x82\xc4\x85"
      "d zapisu\n");
  file.close();
  qputenv("LANG", "xx_TEST.UTF-8");  // found through its form without the codeset
}

void ComPortCatalogue::cleanupTestCase() { QDir(m_folder).removeRecursively(); }

void ComPortCatalogue::messagesAreTranslated() {
  QCOMPARE(QString::fromUtf8(EComPort(WriteFailedError, EIO).what()),
           QString::fromUtf8("Błąd zapisu (win error code: 5)"));
  // A text the catalogue lacks stays English.
  QCOMPARE(QString::fromUtf8(EComPort(OpenFailedError, ENOENT).what()),
           QStringLiteral("Unable to open com port (win error code: 2)"));
  // Loaded once: a catalogue that changes later is not read again.
  QDir(m_folder).removeRecursively();
  QCOMPARE(comText("WriteFile function failed"), QString::fromUtf8("Błąd zapisu"));
}

QTEST_GUILESS_MAIN(ComPortCatalogue)
#include "tst_comport_catalogue.moc"
