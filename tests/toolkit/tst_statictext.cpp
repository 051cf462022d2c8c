#include "DesignFonts.h"
#include "StaticText.h"

#include <QFontMetrics>
#include <QTest>

#include <memory>

namespace {

QFont font(int pixels, bool bold) {
  QFont font(QString::fromLatin1(SubstituteFamily));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

const QString Description = QStringLiteral(
    "Program sterujący kamerą w czterech kierunkach i włączaniem dwóch kanałów oświetlenia za "
    "pomocą jednej pary przewodów poprzez port RS232 (np. COM1). Do portu musi być podłączona "
    "przystawka z rejestrem przesuwnym. Parametry transmisji 9600, 8,N,1. ");

}  // namespace

class TestStaticText : public QObject {
  Q_OBJECT

private slots:
  void defaults() {
    TStaticText text;
    QVERIFY(!text.autoSize());
    QCOMPARE(text.alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(text.textFormat(), Qt::PlainText);
    QCOMPARE(text.frameShape(), QFrame::NoFrame);
    QCOMPARE(text.focusPolicy(), Qt::NoFocus);
    QVERIFY(text.wordWrap());
  }

  // One line in the box the layout gives, whatever the text and the font: the box is the
  // design's, and its background shows all of it.
  void autoSize() {
    auto parent = std::make_unique<QWidget>();
    auto* text = new TStaticText(parent.get());
    text->setGeometry(24, 8, 169, 24);
    text->setFont(font(20, true));
    text->setAutoSize(true);
    text->setText(QStringLiteral(" Sterowanie kamerą"));
    parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(parent.get()));
    QCOMPARE(text->geometry(), QRect(24, 8, 169, 24));
    QVERIFY(!text->wordWrap());
    text->setText(QStringLiteral(" Sterowanie"));
    text->setFont(font(30, true));
    QCOMPARE(text->geometry(), QRect(24, 8, 169, 24));
  }

  // Fixed size: a new text changes nothing of the box, the text wraps inside it.
  void fixedSize() {
    auto parent = std::make_unique<QWidget>();
    auto* text = new TStaticText(parent.get());
    text->setGeometry(16, 112, 185, 169);
    text->setFont(font(13, false));
    text->setText(Description);
    QCOMPARE(text->geometry(), QRect(16, 112, 185, 169));
    text->setFont(font(20, false));
    QCOMPARE(text->geometry(), QRect(16, 112, 185, 169));
    text->setFont(font(13, false));
    const QFontMetrics metrics(text->font());
    const QRect needed = metrics.boundingRect(
        QRect(0, 0, 185, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Description);
    QVERIFY(needed.width() <= 185);
    QVERIFY(needed.height() <= 169);
    QVERIFY(needed.height() > 5 * metrics.height());
    QCOMPARE(text->heightForWidth(185), needed.height());
  }

  // Turning automatic sizing on and off switches between one line and wrapping; the box stays.
  void switchAutoSize() {
    TStaticText text;
    text.resize(300, 100);
    text.show();
    text.setText(QStringLiteral("Info"));
    text.setAutoSize(true);
    QVERIFY(!text.wordWrap());
    text.setAutoSize(false);
    QCOMPARE(text.size(), QSize(300, 100));
    QVERIFY(text.wordWrap());
  }
};

QTEST_MAIN(TestStaticText)
#include "tst_statictext.moc"
