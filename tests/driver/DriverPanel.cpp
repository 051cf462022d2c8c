// The panel as the program makes it, on the offscreen platform, driven one command per line on
// standard input, for the real-driver rig's guest. Each command is answered on standard output
// with one line per error box it brought ("box MS TEXT", MS after the command began) and then
// "done MS" when it has ended. Commands:
//   click NAME               a left click on the panel's control NAME (KKl1, KlWyl, Koniec, ...)
//   press NAME, release NAME the left button down or up on it
//   settings LIST=TEXT ...   "Parametry", these choices in the dialog's lists, OK
// "started" follows the start-up (after its error boxes), "ended STATUS" the end of the event loop.
#include "Application.h"
#include "ComSetup.h"
#include "ModalCatcher.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

#include <cstdio>

namespace {
QElapsedTimer g_command;  // since the command being carried out began
QStringList g_choices;    // LIST=TEXT for the next settings dialog

void say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// Every modal window is answered: an error box is reported and confirmed, the settings dialog gets
// the pending choices and OK.
void answer(QWidget* modal) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    say(QStringLiteral("box %1 %2").arg(g_command.elapsed()).arg(box->text().simplified()));
  } else if (auto* dialog = qobject_cast<TComSetupFrm*>(modal)) {
    for (const QString& choice : g_choices) {
      auto* list = dialog->findChild<QComboBox*>(choice.section(QLatin1Char('='), 0, 0));
      const int index = list ? list->findText(choice.section(QLatin1Char('='), 1)) : -1;
      if (index < 0) {
        say(QStringLiteral("box 0 no such choice: %1").arg(choice));
        dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        return;
      }
      list->setCurrentIndex(index);
    }
    dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  }
}

void carry(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QString verb = words.value(0);
  if (verb == QStringLiteral("settings")) {
    g_choices = words.mid(1);
    carry(QStringLiteral("click Ustawienia"));
    return;
  }
  auto* control = Form1->findChild<QWidget*>(words.value(1));
  if (!control) {
    say(QStringLiteral("box 0 no such control: %1").arg(words.value(1)));
  } else if (verb == QStringLiteral("click")) {
    QTest::mouseClick(control, Qt::LeftButton);
  } else if (verb == QStringLiteral("press")) {
    QTest::mousePress(control, Qt::LeftButton);
  } else if (verb == QStringLiteral("release")) {
    QTest::mouseRelease(control, Qt::LeftButton);
  } else {
    say(QStringLiteral("box 0 no such command: %1").arg(verb));
  }
}
}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  const ModalCatcher answerer(answer);
  g_command.start();
  Form1 = application.createForm<TForm1>();
  Info = application.createForm<TInfo>();
  say(QStringLiteral("started"));

  QByteArray pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
      input.setEnabled(false);
      application.terminate();
      return;
    }
    pending.append(buffer, count);
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending.left(end)).trimmed();
      pending.remove(0, end + 1);
      g_command.start();
      carry(line);
      say(QStringLiteral("done %1").arg(g_command.elapsed()));
    }
  });
  const int status = application.run();
  say(QStringLiteral("ended %1").arg(status));
  return status;
}
