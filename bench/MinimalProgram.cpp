// The start-up reference: the least a Qt Widgets program with a window of controls does that
// matches the panel's start. It opens the port and sends the all-off frame with bare termios,
// then makes a window of a few push buttons with captions, laid out by their text as any such
// window is, and shows it.
#include "RawLine.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
    return 2;
  }
  const int fd = openRawLine(argv[1]);
  if (fd < 0) return 1;
  const char frame[8] = {};
  if (::write(fd, frame, sizeof frame) != sizeof frame) return 1;
  ::tcdrain(fd);

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  for (const char* caption : {"Oświetlenie 1", "Oświetlenie 2", "Góra", "Koniec"})
    layout->addWidget(new QPushButton(QString::fromUtf8(caption)));
  window.show();
  const int status = application.exec();
  ::close(fd);
  return status;
}
