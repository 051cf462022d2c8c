// A program built on Qt Serial Port, as CuteCom is, for the tests of the panel's lock on a port.
//   qt-serial-port-user hold DEVICE  opens the port, says "held" and keeps it until its standard
//                                    input closes
//   qt-serial-port-user try DEVICE   opens the port and ends: status 0 when it opened, 1 when not
#include <QCoreApplication>
#include <QSerialPort>

#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "hold") != 0 && std::strcmp(argv[1], "try") != 0))
    return 2;
  QCoreApplication application(argc, argv);
  QSerialPort port(QString::fromLocal8Bit(argv[2]));
  if (!port.open(QIODevice::ReadWrite)) return 1;
  if (std::strcmp(argv[1], "try") == 0) return 0;
  if (::write(STDOUT_FILENO, "held\n", 5) != 5) return 1;
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  return 0;
}
