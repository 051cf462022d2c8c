#include "Application.h"
#include "ComPort.h"
#include "CommandLine.h"
#include "DiagnosticLine.h"
#include "EndSignals.h"
#include "StandardDescriptors.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <exception>

namespace {
// The window toolkit's messages go to standard error as the program's own lines do: named, and
// shown so that nothing in them (a display name, a path) can drive the terminal.
void writeToolkitMessage(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  for (const QString& line : qFormatLogMessage(type, context, message).split(u'\n'))
    if (!line.isEmpty()) writeDiagnostic(line.toLocal8Bit());
}

// The window toolkit ends the process with exit() when the display goes away, while the windows
// still stand; the port is released then, so that it is free for the next user at once.
void releasePortAtExit() {
  if (!Form1) return;  // the program ended as usual, the port went with its window
  try {
    Form1->ComPort->close();
  } catch (const std::exception&) {
    // The device is released all the same, and there is nobody left to tell.
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (!openClosedStandardDescriptors()) return 1;
  qInstallMessageHandler(writeToolkitMessage);
  if (argc > 1) return answerCommandLine(argc, argv);
  // Made before the application object, so that it outlives the windows and the port: from
  // here to the end a signal ends the program as "Koniec" does.
  EndSignals endSignals;
  TApplication application(argc, argv);
  endSignals.watch(application, [&application] { application.terminate(); });
  std::atexit(releasePortAtExit);
  Form1 = application.createForm<TForm1>();
  Info = application.createForm<TInfo>();
  return application.run();
}
