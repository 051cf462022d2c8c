// Colour values as the windows store them: literal byte order and system colours looked up in the
// application's palette when asked for.
#include "Color.h"
#include "TestMain.h"

#include <QApplication>
#include <QTest>

// Lets the group travel in a QVariant from the table in system_data() to QFETCH in system().
Q_DECLARE_METATYPE(QPalette::ColorGroup)

namespace {

// Every role its own colour, so that a role mixed up with another shows.
QPalette distinctPalette() {
  QPalette palette;
  const QList<std::pair<QPalette::ColorRole, QColor>> roles{
      {QPalette::WindowText, QColor(0x11, 0x12, 0x13)},
      {QPalette::Button, QColor(0xC1, 0xC2, 0xC3)},
      {QPalette::Light, QColor(0xF1, 0xF2, 0xF3)},
      {QPalette::Midlight, QColor(0xE1, 0xE2, 0xE3)},
      {QPalette::Dark, QColor(0x81, 0x82, 0x83)},
      {QPalette::Mid, QColor(0xA1, 0xA2, 0xA3)},
      {QPalette::Text, QColor(0x21, 0x22, 0x23)},
      {QPalette::ButtonText, QColor(0x31, 0x32, 0x33)},
      {QPalette::Base, QColor(0xF9, 0xFA, 0xFB)},
      {QPalette::Window, QColor(0xD1, 0xD2, 0xD3)},
      {QPalette::Shadow, QColor(0x01, 0x02, 0x03)},
      {QPalette::Highlight, QColor(0x31, 0x62, 0x93)},
  };
  // Without a group, setColor sets Active, Inactive and Disabled alike, so the two Disabled
  // colours below must come after this loop.
  for (const auto& [role, color] : roles) palette.setColor(role, color);
  // Text and Dark differ between the groups, so that a lookup in the wrong one shows: Dark is 81
  // 82 83 when active, 71 52 53 when disabled.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x92, 0x93));
  palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(0x71, 0x52, 0x53));
  return palette;
}

}  // namespace

class ColorTest : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test function and each row of a table, so the palette that
  // systemColourFollowsPaletteChange() installs does not carry over.
  void init() { QApplication::setPalette(distinctPalette()); }

  void literal_data() {
    QTest::addColumn<TColor>("color");
    QTest::addColumn<QColor>("rgb");
    QTest::newRow("clYellow is red and green") << clYellow << QColor(255, 255, 0);
    QTest::newRow("clLime") << clLime << QColor(0, 255, 0);
    QTest::newRow("clGreen") << clGreen << QColor(0, 128, 0);
    // Lime and green would look the same with red and blue swapped; maroon and navy would not.
    QTest::newRow("clMaroon has red in the lowest byte") << clMaroon << QColor(128, 0, 0);
    QTest::newRow("clNavy has blue in the third byte") << clNavy << QColor(0, 0, 128);
    QTest::newRow("clTeal") << clTeal << QColor(0, 128, 128);
    QTest::newRow("clBlue") << clBlue << QColor(0, 0, 255);
    QTest::newRow("clSkyBlue, three different bytes") << clSkyBlue << QColor(0xA6, 0xCA, 0xF0);
    QTest::newRow("black") << TColor{0} << QColor(0, 0, 0);
    // From the lowest byte up, 0x56 is red, 0x34 green and 0x12 blue; the 0x02 on top must change
    // nothing.
    QTest::newRow("a top byte without the system bit is not a system colour")
        << TColor{0x02123456} << QColor(0x56, 0x34, 0x12);
  }
  void literal() {
    QFETCH(TColor, color);
    QFETCH(QColor, rgb);
    QCOMPARE(colorToRgb(color), rgb);
    // A literal colour has no groups, so asking for Disabled must give the same result.
    QCOMPARE(colorToRgb(color, QPalette::Disabled), rgb);
  }

  void system_data() {
    QTest::addColumn<TColor>("color");
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QColor>("rgb");
    // The expected colours come from a palette built here, not from the application's; color()
    // without a group reads the Active one.
    const QPalette p = distinctPalette();
    QTest::newRow("button face") << clBtnFace << QPalette::Active << p.color(QPalette::Button);
    QTest::newRow("button text") << clBtnText << QPalette::Active << p.color(QPalette::ButtonText);
    QTest::newRow("button shadow") << clBtnShadow << QPalette::Active << p.color(QPalette::Dark);
    QTest::newRow("button highlight")
        << clBtnHighlight << QPalette::Active << p.color(QPalette::Light);
    QTest::newRow("3D dark shadow")
        << cl3DDkShadow << QPalette::Active << p.color(QPalette::Shadow);
    QTest::newRow("3D light") << cl3DLight << QPalette::Active << p.color(QPalette::Midlight);
    // Window frame and window text share one role, so these two rows cannot tell them apart.
    QTest::newRow("window frame") << clWindowFrame << QPalette::Active
                                  << p.color(QPalette::WindowText);
    QTest::newRow("window text") << clWindowText << QPalette::Active
                                 << p.color(QPalette::WindowText);
    // Asked for as Active, yet 91 92 93 is expected, not the active text colour 21 22 23.
    QTest::newRow("grey text is disabled text in any group")
        << clGrayText << QPalette::Active << p.color(QPalette::Disabled, QPalette::Text);
    QTest::newRow("disabled group asked for")
        << clBtnShadow << QPalette::Disabled << p.color(QPalette::Disabled, QPalette::Dark);
    // The middle bytes 0x12 and 0x34 must be ignored: 0x0F alone has to give the same colour as
    // the button face row.
    QTest::newRow("only the lowest byte numbers the colour")
        << TColor{0xFF12340F} << QPalette::Active << p.color(QPalette::Button);
    // Pure black is none of the colours that distinctPalette() sets, whose darkest is Shadow with
    // 01 02 03, so a stray match with one of those roles would fail here and in the next row.
    QTest::newRow("number the window system lacks is black")
        << TColor{0xFF000019} << QPalette::Active << QColor(Qt::black);
    QTest::newRow("number past the table is black")
        << TColor{0xFF0000FF} << QPalette::Active << QColor(Qt::black);
  }
  void system() {
    QFETCH(TColor, color);
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QColor, rgb);
    QCOMPARE(colorToRgb(color, group), rgb);
    // Leaving the group out must mean Active. The Disabled row is skipped, as its dark colour
    // differs from the active one.
    if (group == QPalette::Active) QCOMPARE(colorToRgb(color), rgb);
  }

  // Looked up when asked for, so that a changed colour scheme shows at the next paint.
  void systemColourFollowsPaletteChange() {
    // Starts from the palette init() installed and changes the button colour alone, from C1 C2 C3
    // to 12 34 56, so a value kept from before the change would fail the comparison.
    QPalette palette = distinctPalette();
    palette.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(palette);
    QCOMPARE(colorToRgb(clBtnFace), QColor(0x12, 0x34, 0x56));
  }
};

KAMERA_TEST_MAIN(ColorTest)
#include "tst_color.moc"
