// Shows an error box as the program's error report must show the message given on the command
// line, exactly as given: the stop icon, the application title as caption, one OK button. It runs
// under the program's own application object (as if the program file were "kamera"), so that it
// has the program's title, style and fonts. Ends when the box is closed.
#include "Application.h"

#include <QMessageBox>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const QString message = QString::fromLocal8Bit(argv[1]);
  char programName[] = "kamera";
  char* programArgv[] = {programName, nullptr};
  int programArgc = 1;
  TApplication application(programArgc, programArgv);
  QMessageBox box(QMessageBox::Critical, application.title(), message, QMessageBox::Ok);
  box.exec();
  return 0;
}
