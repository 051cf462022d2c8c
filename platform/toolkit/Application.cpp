#include "Application.h"

#include "BusAutolaunch.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <stdexcept>

namespace {
TApplication* g_application = nullptr;

// Runs before the QApplication base is made, while the program has no other thread.
int& beforeToolkit(int& argc) {
  avoidSessionBusAutolaunch();
  return argc;
}

QString messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown exception");
  }
}
}  // namespace

QString applicationTitleFor(const QString& programFile) {
  QString name = QFileInfo(programFile).fileName();
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString errorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

TApplication* application() { return g_application; }

TApplication::TApplication(int& argc, char** argv)
    : QApplication(beforeToolkit(argc), argv),
      m_title(applicationTitleFor(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString())) {
  g_application = this;
  setApplicationName(m_title);
  setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
  while (!m_forms.empty()) m_forms.pop_back();
  g_application = nullptr;
}

void TApplication::adopt(std::unique_ptr<QWidget> form) {
  if (m_forms.empty()) {
    // Closing the main window is a terminate request.
    form->setAttribute(Qt::WA_QuitOnClose, false);
  }
  m_forms.push_back(std::move(form));
}

// The one program icon; the windows set none of their own. It is put on the windows as the first of
// them is about to show, not before the first frame. Read as PNG by name: finding the format from
// the contents would load every image-format plugin (gif, ico, jpeg) to ask it.
void TApplication::useProgramIcon() {
  if (!windowIcon().isNull()) return;
  QImageReader reader(QStringLiteral(":/kamera/kamera.png"), "png");
  reader.setAutoDetectImageFormat(false);
  setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
}

int TApplication::run() {
  if (m_terminating) return 0;  // asked to end during start-up
  useProgramIcon();
  if (QWidget* main = mainForm()) main->show();
  m_running = true;
  exec();
  return 0;
}

void TApplication::terminate() {
  m_terminating = true;
  // Before Run, only an error box of start-up has a loop running: ending it lets start-up finish.
  if (m_running) {
    quit();
  } else {
    QCoreApplication::exit(0);
  }
}

void TApplication::showException(std::exception_ptr failure) {
  useProgramIcon();
  QMessageBox box(QMessageBox::Critical, m_title, errorBoxText(messageOf(failure)),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);  // a message is never markup, whatever characters it holds
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::Close && receiver == mainForm()) {
    const bool handled = QApplication::notify(receiver, event);
    if (event->isAccepted()) terminate();
    return handled;
  }
  // Last line of defence: an exception must never unwind through Qt's event loop.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    handleException();
    return true;
  }
}
