#include "CommandLine.h"

#include "DiagnosticLine.h"
#include "PortNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace {

// Whether all of text reached standard output; a full disk or a closed pipe is a failure to tell.
bool print(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  const bool written =
      std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == std::size_t(bytes.size());
  return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

}  // namespace

int answerCommandLine(int argc, char** argv) {
  // A core application only: it names the program for the parser and opens no display.
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(KAMERA_VERSION));
  const QString program = QCoreApplication::applicationName();

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral(
          "Control panel for a pan/tilt camera and two lighting channels on an adapter at a "
          "serial\n"
          "port. It opens \"COM1\" at start-up and takes no arguments besides these.\n") +
      portNamingHelp());
  // Single-dash words are Qt's own options (-platform, -style), which the panel does not take:
  // refused as one unknown word, not as a row of letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Not addHelpOption(): its --help-all would list Qt's options as if they were accepted.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();

  QString refusal;
  if (!parser.parse(QCoreApplication::arguments()))
    refusal = parser.errorText();
  else if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
    refusal = QStringLiteral("Unexpected argument '%1'.").arg(extra.constFirst());
  else if (!parser.isSet(help) && !parser.isSet(version))
    refusal = QStringLiteral("Unexpected argument '%1'.").arg(QString::fromLocal8Bit(argv[1]));
  if (!refusal.isEmpty()) {
    writeDiagnostic(QStringLiteral("%1 Try '%2 --help'.").arg(refusal, program).toLocal8Bit());
    return 2;
  }
  const QString text = parser.isSet(help) ? parser.helpText()
                                          : QStringLiteral("%1 %2\n").arg(
                                                program, QCoreApplication::applicationVersion());
  if (!print(text)) {
    writeDiagnostic("write error: " + errnoText(errno).toLocal8Bit());
    return 1;
  }
  return 0;
}
