// A Qt Widgets window on the Windows platform plugin, titled and labelled with every Polish
// letter, in the font Qt takes there by default. Prints the family asked for and the one found
// ("font Tahoma as Tahoma"), the letters that font has no glyph for ("missing -" when none), and,
// once the window is shown, writes what it painted to the PNG file given and prints "shown".
// Stays until closed.
//   polish_window PNG
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

const QString Title = QStringLiteral("Zażółć gęślą jaźń");
const QString Letters = QStringLiteral("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż");

void print(const QString& line) {
  std::puts(line.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: polish_window PNG\n", stderr);
    return 2;
  }
  const QString picture = QString::fromLocal8Bit(argv[1]);

  QLabel window(Letters);
  window.setWindowTitle(Title);
  window.setMargin(8);
  const QFontMetrics metrics(window.font());
  QString missing;
  for (const char32_t letter : Letters.toUcs4()) {
    if (letter != U' ' && !metrics.inFontUcs4(letter)) missing += QString::fromUcs4(&letter, 1);
  }
  print(QStringLiteral("font ") + window.font().family() + QStringLiteral(" as ") +
        QFontInfo(window.font()).family());
  print(QStringLiteral("missing ") + (missing.isEmpty() ? QStringLiteral("-") : missing));

  window.show();
  // After the first paint, so that what is saved is what the screen got.
  QTimer::singleShot(0, &window, [&] {
    if (!window.grab().save(picture, "PNG")) {
      print(QStringLiteral("cannot write ") + picture);
      application.exit(1);
      return;
    }
    print(QStringLiteral("shown"));
  });
  return application.exec();
}
