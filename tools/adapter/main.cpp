// kamera-adapter: stands in for the adapter on the serial line. It makes a pseudo-terminal pair
// and behaves as the adapter's shift register behind the far (slave) side: the last eight bytes
// that arrive set the eight outputs, the first of a frame on slot 0 (device 8), the last on
// slot 7 (device 1).
//
//   kamera-adapter [--headless] [--link PATH]
//
// --link PATH  also publishes the slave side as a symbolic link at PATH (an existing link is
//              replaced; anything else there is left alone and the program ends with status 1);
//              the link is removed at exit.
// --headless   no window and no display needed; frames are printed instead.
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
#include "BusAutolaunch.h"
#include "EndSignals.h"
#include "PortLink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool writeLine(const std::string& line) {
  return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The kind of application object decides whether a display is needed, so it has to be known
  // before the command line can be parsed properly. Printing the help needs none either.
  bool windowless = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    windowless = windowless || argument == "--headless" || argument == "-h" ||
                 argument == "--help" || argument == "--help-all" || argument == "-?";
  }
  avoidSessionBusAutolaunch();
  const std::unique_ptr<QCoreApplication> app = windowless
                                                    ? std::make_unique<QCoreApplication>(argc, argv)
                                                    : std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kamera-adapter"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Simulates the camera and lighting adapter on a pseudo-terminal."));
  parser.addHelpOption();
  const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                          QStringLiteral("No window; print one line per frame."));
  const QCommandLineOption linkOption(
      QStringLiteral("link"), QStringLiteral("Publish the port as a symbolic link at <path>."),
      QStringLiteral("path"));
  parser.addOption(headlessOption);
  parser.addOption(linkOption);
  parser.process(*app);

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
    if (parser.isSet(headlessOption)) {
      QObject::connect(&port, &AdapterPort::frameReceived, app.get(), [](const Frame& frame) {
        if (!writeLine(frameLine(frame))) QCoreApplication::quit();
      });
    } else {
      window = std::make_unique<AdapterWindow>(port.slavePath());
      QObject::connect(&port, &AdapterPort::frameReceived, window.get(), &AdapterWindow::showFrame);
      window->show();
    }
    const int loop = QCoreApplication::exec();
    return status != 0 ? status : loop;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kamera-adapter: %s\n", e.what());
    return 1;
  }
}
