#include "BitBtn.h"

#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A dialog with the button deep inside a scroll area, as in the information window, and a line
// edit that can hold the focus instead of the button.
struct Dialog {
  std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
  QScrollArea* area = new QScrollArea(dialog.get());
  QWidget* content = new QWidget;
  QLineEdit* edit = new QLineEdit(content);
  TBitBtn* button = new TBitBtn(content);

  Dialog() {
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(area);
    button->setGeometry(10, 40, 121, 41);
    edit->setGeometry(10, 10, 100, 20);
    content->setMinimumSize(200, 100);
    area->setWidget(content);
  }

  // Runs the dialog modally, doing `act` once it is shown; returns its result.
  int exec(const std::function<void()>& act) {
    QTimer::singleShot(0, dialog.get(), [this, act] {
      if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
      act();
      if (dialog->isVisible()) QTimer::singleShot(0, dialog.get(), [this] { dialog->done(-1); });
    });
    return dialog->exec();
  }
};

}  // namespace

class TestBitBtn : public QObject {
  Q_OBJECT

private slots:
  void kind() {
    TBitBtn button;
    QCOMPARE(button.text(), QStringLiteral("OK"));
    QVERIFY(button.isDefault());
    QVERIFY(!button.icon().isNull());
    QVERIFY(!button.isFlat());
  }

  // A check mark: green in the middle of its stroke, transparent in the corners.
  void glyph() {
    const QImage glyph = TBitBtn::checkGlyph(16).toImage();
    QCOMPARE(glyph.size(), QSize(16, 16));
    const QColor stroke = glyph.pixelColor(6, 12);
    QVERIFY2(stroke.green() > 100 && stroke.red() < 60 && stroke.blue() < 60,
             qPrintable(stroke.name(QColor::HexArgb)));
    QCOMPARE(glyph.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(glyph.pixelColor(15, 15).alpha(), 0);
    QCOMPARE(glyph.pixelColor(14, 12).alpha(), 0);
  }

  void closesDialog_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("click") << "click" << int(QDialog::Accepted);
    QTest::newRow("Return on the button") << "return on button" << int(QDialog::Accepted);
    QTest::newRow("Return in the line edit presses the default")
        << "return in edit" << int(QDialog::Accepted);
    QTest::newRow("Escape does not press it") << "escape" << int(QDialog::Rejected);
  }

  void closesDialog() {
    QFETCH(QString, action);
    QFETCH(int, result);
    Dialog d;
    int clicks = 0;
    QObject::connect(d.button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const int got = d.exec([&] {
      if (action == "click") {
        QTest::mouseClick(d.button, Qt::LeftButton);
      } else if (action == "return on button") {
        d.button->setFocus();
        QTest::keyClick(d.button, Qt::Key_Return);
      } else if (action == "return in edit") {
        d.edit->setFocus();
        QTest::keyClick(d.edit, Qt::Key_Return);
      } else if (action == "escape") {
        d.button->setFocus();
        QTest::keyClick(d.button, Qt::Key_Escape);
      }
    });
    QCOMPARE(got, result);
    QCOMPARE(clicks, result == QDialog::Accepted ? 1 : 0);
  }

  // Outside a dialog a click does nothing but click.
  void withoutDialog() {
    QWidget window;
    auto* button = new TBitBtn(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->click();
    QVERIFY(window.isVisible());
  }
};

QTEST_MAIN(TestBitBtn)
#include "tst_bitbtn.moc"
