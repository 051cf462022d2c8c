/*
 * Checks how design fonts become fonts of the substitute family and how pixel sizes are found that
 * fit a cell or a box. The first tests call the conversion and search functions directly; the last
 * runs applyDesignFonts over a widget tree where own, inherited and fitted fonts meet. Sizes found
 * by searching are judged by measuring the text again at the size found and at one pixel more, so
 * the results do not have to be written down as numbers.
 */
#include "DesignFonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <climits>
#include <memory>

namespace {

// The font is sized in points, so its pixelSize() is -1 until a pixel size is set; what
// pixelSize() later reads from the result must come from designFont.
QFont design(qreal points, bool bold = false) {
  QFont font(QString::fromLatin1(DesignFamily));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Measures the text at a pixel size; the font is taken by value, so the caller's keeps its own.
// Wrapped text gets the box's width but unlimited height, so text that is too long comes back
// higher than the box. A word wider than the box makes the result wider, which within() also
// catches.
QSize needed(QFont font, int pixelSize, const QString& text, QSize box, TextLayout layout) {
  font.setPixelSize(pixelSize);
  const QFontMetrics metrics(font);
  if (layout == TextLayout::OneLine) return metrics.size(Qt::TextSingleLine, text);
  return metrics
      .boundingRect(QRect(0, 0, box.width(), INT_MAX), Qt::AlignLeft | Qt::TextWordWrap, text)
      .size();
}

// What the fitted size is against the designed one.
enum class Expect { Same, Larger, Smaller, One };

// Touching the edges counts as fitting: 67 x 19 lies within 67 x 19.
bool within(QSize size, QSize box) {
  return size.width() <= box.width() && size.height() <= box.height();
}

const QString Description = QStringLiteral(
    "Program sterujący kamerą w czterech kierunkach i włączaniem dwóch kanałów oświetlenia za "
    "pomocą jednej pary przewodów poprzez port RS232 (np. COM1). ");

}  // namespace

// QTest keeps column values by meta type, which these lines provide for the two enums. The macro
// must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TextLayout)
Q_DECLARE_METATYPE(Expect)

class TestFonts : public QObject {
  Q_OBJECT

private slots:
  // The pixels are points times 96 / 72, rounded to nearest: 8 pt is 10.67 and gives 11, 10 pt is
  // 13.33 and gives 13. Cutting off would fail the first row, rounding up the second.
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
    QCOMPARE(designPixelSize(points), pixels);
    const QFont font = designFont(design(points));
    QCOMPARE(font.pixelSize(), pixels);
    // QFont repeats what was asked for, while QFontInfo tells what the font system really chose.
    QCOMPARE(QFontInfo(font).pixelSize(), pixels);
  }

  // The stand-in is really used and can show every Polish letter of the windows' texts.
  void substitute() {
    const QFont font = designFont(design(8, true));
    QCOMPARE(font.family(), QString::fromLatin1(SubstituteFamily));
    QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(SubstituteFamily));
    QVERIFY(font.bold());
    const QFontMetrics metrics(font);
    // All these letters fit in one QChar each, so they can be tested one by one; a failure names
    // the letter.
    for (const QChar letter : QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"))
      QVERIFY2(metrics.inFont(letter), qPrintable(QString(letter)));
  }

  // A font that is not a design font keeps its family and its pixel size.
  void otherFontsUntouched() {
    QFont font(QStringLiteral("Liberation Serif"));
    // A font sized in pixels has no point size (pointSizeF() is -1), so converting it from points
    // would lose the 19.
    font.setPixelSize(19);
    const QFont result = designFont(font);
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
    // Only the family and weight of this font matter here, as its size is replaced below.
    QFont font = designFont(design(8, bold));
    const int size = pixelSizeForCellHeight(font, cell);
    font.setPixelSize(size);
    QVERIFY(QFontMetrics(font).height() <= cell);
    font.setPixelSize(size + 1);
    // The check above would accept any size that is too small, even 1; this one refuses it.
    QVERIFY(QFontMetrics(font).height() > cell);
  }

  void fitted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<TextLayout>("layout");
    QTest::addColumn<int>("designed");
    QTest::addColumn<bool>("grow");
    QTest::addColumn<Expect>("expect");
    const auto one = TextLayout::OneLine;
    // The leading space belongs to the caption and is measured with it.
    const QString header = QStringLiteral(" Sterowanie kamerą");
    QTest::newRow("sized by its text, room to spare: grows to fill the box")
        << header << QSize(169, 24) << one << 11 << true << Expect::Larger;
    QTest::newRow("sized by its text, wider than the box: the largest that fits")
        << header << QSize(169, 24) << one << 22 << true << Expect::Smaller;
    QTest::newRow("fixed size, caption fits: the designed size, though a larger would fit")
        << QStringLiteral("Parametry") << QSize(67, 19) << one << 11 << false << Expect::Same;
    QTest::newRow("fixed size, caption too wide: the largest that fits")
        << QStringLiteral("Oświetlenie 1") << QSize(50, 19) << one << 11 << false
        << Expect::Smaller;
    QTest::newRow("fixed size, caption too high: the largest that fits")
        << QStringLiteral("Opis") << QSize(67, 9) << one << 11 << false << Expect::Smaller;
    QTest::newRow("wrapped text too long for its box: the largest that fits")
        << Description << QSize(185, 60) << TextLayout::Wrapped << 13 << false << Expect::Smaller;
    QTest::newRow("no room at all")
        << QStringLiteral("Koniec") << QSize(0, 0) << one << 11 << true << Expect::One;
  }

  // The size found fits the box and, when it differs from the designed one, one pixel more
  // would not.
  void fitted() {
    QFETCH(QString, text);
    QFETCH(QSize, box);
    QFETCH(TextLayout, layout);
    QFETCH(int, designed);
    QFETCH(bool, grow);
    QFETCH(Expect, expect);
    QFont font = designFont(design(8, true));
    // The row's size replaces the 11 pixels that come from 8 pt; family and weight stay, so
    // needed() measures with the same font as the function under test.
    font.setPixelSize(designed);
    const int size = fittedPixelSize(font, text, box, layout, grow);
    switch (expect) {
      case Expect::Same: QCOMPARE(size, designed); break;
      case Expect::Larger: QVERIFY(size > designed); break;
      case Expect::Smaller: QVERIFY(size < designed); break;
      // Text of size 1 does not fit a box of 0 x 0 either, so this case must return before the box
      // is checked.
      case Expect::One: QCOMPARE(size, 1); return;
    }
    QVERIFY(within(needed(font, size, text, box, layout), box));
    // A size left as designed may have room above it when growing is not allowed, so only a
    // changed size is held to this.
    if (size != designed) QVERIFY(!within(needed(font, size + 1, text, box, layout), box));
  }

  // The whole tree: root first, own fonts converted, inherited ones follow, cell heights applied.
  void applyToTree() {
    // The root owns every widget made below and deletes them with itself.
    auto root = std::make_unique<QWidget>();
    root->setFont(design(8));
    auto* big = new QWidget(root.get());
    big->setFont(design(12, true));
    auto* inheriting = new QWidget(root.get());
    auto* insideBig = new QWidget(big);
    QFont italic;
    italic.setItalic(true);
    insideBig->setFont(italic);  // sets only the style, takes size and family from `big`
    auto* header = new QWidget(root.get());
    header->setFont(design(8, true));
    header->setProperty(CellHeightProperty, 22);
    // Captions fitted to their boxes, also where the font is inherited.
    auto* sizedByText = new QLabel(QStringLiteral("Zespół autorski"), root.get());
    sizedByText->setTextFormat(Qt::PlainText);
    sizedByText->setFont(design(12, true));
    sizedByText->setProperty(AutoSizeProperty, true);
    sizedByText->resize(150, 30);
    auto* crowded = new QPushButton(QStringLiteral("Oświetlenie 1"), root.get());
    // Has neither a font of its own nor a property: it inherits 8 pt, 11 pixels, from the root,
    // and its caption must shrink for the 40 pixel width.
    crowded->resize(40, 25);

    // Fonts, properties and sizes must all be set by now, because the tree is converted only once.
    applyDesignFonts(root.get());

    // The header's entry is computed from its converted font, so it only shows agreement with
    // pixelSizeForCellHeight; the cell itself is checked further down.
    const struct {
      QWidget* widget;
      int pixels;
      bool bold;
    } expected[] = {{root.get(), 11, false},
                    {big, 16, true},
                    {inheriting, 11, false},
                    {insideBig, 16, true},
                    {header, pixelSizeForCellHeight(header->font(), 22), true}};
    for (const auto& e : expected) {
      QCOMPARE(QFontInfo(e.widget->font()).family(), QString::fromLatin1(SubstituteFamily));
      QCOMPARE(e.widget->font().pixelSize(), e.pixels);
      QCOMPARE(e.widget->font().bold(), e.bold);
    }
    QVERIFY(sizedByText->font().pixelSize() > 16);
    QVERIFY(sizedByText->font().bold());
    QVERIFY(crowded->font().pixelSize() < 11);
    // Shrinking the button's inherited font must not reach the root's other children.
    QCOMPARE(inheriting->font().pixelSize(), 11);
    QVERIFY(insideBig->font().italic());
    QVERIFY(QFontMetrics(header->font()).height() <= 22);
    // Its 8 pt alone would give 11 pixels, so more than 16 shows that the cell decided the size.
    QVERIFY(header->font().pixelSize() > 16);
  }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
