// kamera-adapter: stands in for the adapter on the serial line. It makes a pseudo-terminal pair
// and behaves as the adapter's shift register behind the far (slave) side: the last eight bytes
// that arrive set the eight outputs, the first of a frame on slot 0 (device 8), the last on
// slot 7 (device 1).
//
//   kamera-adapter [--headless] [--link PATH] [--beside X,Y,WIDTH,HEIGHT]
//   kamera-adapter --help | --version
//
// --link PATH  also publishes the slave side as a symbolic link at PATH (an existing link is
//              replaced; anything else there is left alone and the program ends with status 1);
//              the link is removed at exit.
// --headless   no window and no display needed; frames are printed instead.
// --beside R   opens the window beside that rectangle of the screen (another window's frame):
//              to its right where the screen has room, else to its left, else at the screen's
//              right edge.
// --help and --version print and end with status 0, needing no display; any other argument is
// refused with one line on standard error and status 2.
//
// Standard output, in both modes, starts with one line naming the slave side:
//
//   port /dev/pts/7
//
// In headless mode one line per frame follows, flushed at once, and nothing else:
//
//   12.345678 00 00 00 00 00 00 00 FF
//   12.401002 00 00 00 00 00 ! cut
//   12.502113 00 FF 00 00 00 00 00 55 ! value ! unused
//
// - a time stamp: seconds since the simulator started, six decimals, when the frame's first
//   byte was read;
// - the frame's bytes in upper-case hexadecimal, first received first, each after one blank:
//   eight of them, fewer only when the frame is cut;
// - the warnings that apply, in this order, each as " ! " and a word:
//   "cut"    the group of bytes ended (a pause of more than 3 ms) before the eighth byte;
//   "value"  a byte other than 00 and FF;
//   "unused" a non-zero byte on an output that drives nothing (the frame's bytes 2 and 4).
// Bytes with no pause longer than 3 ms between them form one group, cut into frames of eight
// from its start, so that two frames written at once give two lines.
//
// SIGTERM, SIGINT and SIGHUP end the program with status 0, link removed. It never opens a serial
// device; it only reads the pseudo-terminal that it made, and sleeps while nothing arrives.

#include "AdapterPort.h"
#include "AdapterWindow.h"
#include "BesidePlace.h"
#include "BusAutolaunch.h"
#include "DesignFonts.h"
#include "EndSignals.h"
#include "PortLink.h"
#include "ScreenPlacement.h"
#include "ShowPlacement.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFont>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

bool writeLine(const std::string& line) {
  return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
         std::fflush(stdout) == 0;
}

void print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

// "X,Y,WIDTH,HEIGHT" in pixels; empty when it is not that.
std::optional<QRect> rectangleOf(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^(-?\\d{1,5}),(-?\\d{1,5}),(\\d{1,5}),(\\d{1,5})$"));
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
               match.captured(4).toInt());
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is answered before any application object is made: the kind of object
  // depends on it, and help, version and refusals need no display.
  QCoreApplication::setApplicationName(QStringLiteral("kamera-adapter"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KAMERA_VERSION));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Simulates the camera and lighting adapter on a pseudo-terminal."));
  // Single-dash words are Qt's own options (-platform, -style), which it does not take: refused
  // as one unknown word, not as a row of letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Not addHelpOption(): its --help-all would list Qt's options as if they were accepted.
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Displays this help."));
  parser.addOption(helpOption);
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                          QStringLiteral("No window; print one line per frame."));
  const QCommandLineOption linkOption(
      QStringLiteral("link"), QStringLiteral("Publish the port as a symbolic link at <path>."),
      QStringLiteral("path"));
  const QCommandLineOption besideOption(
      QStringLiteral("beside"),
      QStringLiteral("Open the window beside the rectangle <x,y,width,height> of the screen."),
      QStringLiteral("x,y,width,height"));
  parser.addOption(headlessOption);
  parser.addOption(linkOption);
  parser.addOption(besideOption);

  QString refusal;
  std::optional<QRect> beside;
  if (!parser.parse(arguments))
    refusal = parser.errorText();
  else if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
    refusal = QStringLiteral("Unexpected argument '%1'.").arg(extra.constFirst());
  else if (parser.isSet(besideOption) && !(beside = rectangleOf(parser.value(besideOption))))
    refusal = QStringLiteral("--beside takes x,y,width,height, not '%1'.")
                  .arg(parser.value(besideOption));
  if (!refusal.isEmpty()) {
    print(stderr, QStringLiteral("kamera-adapter: %1 Try 'kamera-adapter --help'.\n")
                      .arg(refusal.simplified()));
    return 2;
  }
  if (parser.isSet(helpOption)) {
    print(stdout, parser.helpText());
    return 0;
  }
  if (parser.isSet(versionOption)) {
    print(stdout,
          QStringLiteral("kamera-adapter %1\n").arg(QCoreApplication::applicationVersion()));
    return 0;
  }

  const bool headless = parser.isSet(headlessOption);
  avoidSessionBusAutolaunch();
  const std::unique_ptr<QCoreApplication> app = headless
                                                    ? std::make_unique<QCoreApplication>(argc, argv)
                                                    : std::make_unique<QApplication>(argc, argv);
  // The proportional face the panel shows, which the package brings: without a desktop's
  // configuration the toolkit's default can fall on a monospaced one.
  if (!headless) QApplication::setFont(QFont(QString::fromLatin1(SubstituteFamily)));

  // A reader that goes away must not kill us before the link is removed: writes then fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  int status = 0;
  try {
    EndSignals endSignals;
    endSignals.watch(*app, [] { QCoreApplication::quit(); });

    AdapterPort port;
    std::optional<PortLink> link;
    if (parser.isSet(linkOption))
      link.emplace(parser.value(linkOption).toStdString(), port.slavePath().toStdString());
    QObject::connect(&port, &AdapterPort::failed, app.get(), [&status](const QString& message) {
      std::fprintf(stderr, "kamera-adapter: %s\n", qPrintable(message));
      status = 1;
      QCoreApplication::quit();
    });
    if (!writeLine("port " + port.slavePath().toStdString())) return 1;

    std::unique_ptr<AdapterWindow> window;
    if (headless) {
      QObject::connect(&port, &AdapterPort::frameReceived, app.get(), [](const Frame& frame) {
        if (!writeLine(frameLine(frame))) QCoreApplication::quit();
      });
    } else {
      window = std::make_unique<AdapterWindow>(port.slavePath());
      QObject::connect(&port, &AdapterPort::frameReceived, window.get(), &AdapterWindow::showFrame);
      if (beside)
        new ShowPlacement(*window, [other = *beside](const QWidget& shown, QRect frame) {
          const QRect area = availableAreaAt(shown, other.center());
          return area.isEmpty() ? frame.topLeft() : besidePlace(area, frame.size(), other);
        });
      window->show();
    }
    const int loop = QCoreApplication::exec();
    return status != 0 ? status : loop;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kamera-adapter: %s\n", e.what());
    return 1;
  }
}
