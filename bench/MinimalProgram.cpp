// The start-up reference: the least a Qt Widgets program can do that matches the panel's start —
// open the port, send the all-off frame before any window is visible, then show one window.
// With --text the window also shows one line of text, so that the fonts are loaded as well.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "RawLine.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DEVICE [--text]\n", argv[0]);
    return 2;
  }
  const int fd = OpenRawLine(argv[1]);
  if (fd < 0) return 1;
  const char frame[8] = {};
  if (::write(fd, frame, sizeof frame) != sizeof frame) return 1;
  ::tcdrain(fd);

  QWidget window;
  window.resize(219, 313);
  if (argc > 2 && std::strcmp(argv[2], "--text") == 0)
    (new QLabel(QStringLiteral("Sterowanie kamerą"), &window))->move(24, 8);
  window.show();
  const int status = application.exec();
  ::close(fd);
  return status;
}
