#include "CommandLine.h"

#include "PortNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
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
          "port. It opens \"COM1\" at start-up and takes no arguments besides these. Port names\n"
          "are mapped to devices by KAMERA_PORTS, then $XDG_CONFIG_HOME/kamera/ports\n"
          "(~/.config/kamera/ports), then %1.")
          .arg(QString::fromLatin1(SystemPortMapFile)));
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
    print(stderr, QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, refusal.simplified()));
    return 2;
  }
  if (parser.isSet(help))
    print(stdout, parser.helpText());
  else
    print(stdout, QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()));
  return 0;
}
