#include "DesignFonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

QFont Design(qreal points, bool bold = false) {
  QFont font(QString::fromLatin1(DesignFamily));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace

class TestFonts : public QObject {
  Q_OBJECT

private slots:
  void pixelSize_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("8 pt, default font") << 8.0 << 11;
    QTest::newRow("10 pt, description") << 10.0 << 13;
    QTest::newRow("12 pt, labels") << 12.0 << 16;
    QTest::newRow("9 pt, exact") << 9.0 << 12;
    QTest::newRow("7.5 pt") << 7.5 << 10;
  }

  void pixelSize() {
    QFETCH(qreal, points);
    QFETCH(int, pixels);
    QCOMPARE(DesignPixelSize(points), pixels);
    const QFont font = DesignFont(Design(points));
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(QFontInfo(font).pixelSize(), pixels);
  }

  // The stand-in is really used and can show every Polish letter of the windows' texts.
  void substitute() {
    const QFont font = DesignFont(Design(8, true));
    QCOMPARE(font.family(), QString::fromLatin1(SubstituteFamily));
    QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(SubstituteFamily));
    QVERIFY(font.bold());
    const QFontMetrics metrics(font);
    for (const QChar letter : QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"))
      QVERIFY2(metrics.inFont(letter), qPrintable(QString(letter)));
  }

  // A font that is not a design font keeps its family and its pixel size.
  void otherFontsUntouched() {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(19);
    const QFont result = DesignFont(font);
    QCOMPARE(result.family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(result.pixelSize(), 19);
  }

  void cellHeight_data() {
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("bold");
    QTest::newRow("header of the control panel") << 22 << true;
    QTest::newRow("12 pt cell") << 20 << true;
    QTest::newRow("8 pt cell") << 13 << false;
    QTest::newRow("large") << 40 << false;
  }

  // The largest size whose whole cell fits: one pixel more would not.
  void cellHeight() {
    QFETCH(int, cell);
    QFETCH(bool, bold);
    QFont font = DesignFont(Design(8, bold));
    const int size = PixelSizeForCellHeight(font, cell);
    font.setPixelSize(size);
    QVERIFY(QFontMetrics(font).height() <= cell);
    font.setPixelSize(size + 1);
    QVERIFY(QFontMetrics(font).height() > cell);
  }

  // The whole tree: root first, own fonts converted, inherited ones follow, cell heights applied.
  void applyToTree() {
    auto root = std::make_unique<QWidget>();
    root->setFont(Design(8));
    auto* big = new QWidget(root.get());
    big->setFont(Design(12, true));
    auto* inheriting = new QWidget(root.get());
    auto* insideBig = new QWidget(big);
    QFont italic;
    italic.setItalic(true);
    insideBig->setFont(italic);  // sets only the style, takes size and family from `big`
    auto* header = new QWidget(root.get());
    header->setFont(Design(8, true));
    header->setProperty(CellHeightProperty, 22);

    ApplyDesignFonts(root.get());

    const struct {
      QWidget* widget;
      int pixels;
      bool bold;
    } expected[] = {{root.get(), 11, false},
                    {big, 16, true},
                    {inheriting, 11, false},
                    {insideBig, 16, true},
                    {header, PixelSizeForCellHeight(header->font(), 22), true}};
    for (const auto& e : expected) {
      QCOMPARE(QFontInfo(e.widget->font()).family(), QString::fromLatin1(SubstituteFamily));
      QCOMPARE(e.widget->font().pixelSize(), e.pixels);
      QCOMPARE(e.widget->font().bold(), e.bold);
    }
    QVERIFY(insideBig->font().italic());
    QVERIFY(QFontMetrics(header->font()).height() <= 22);
    QVERIFY(header->font().pixelSize() > 16);
  }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
