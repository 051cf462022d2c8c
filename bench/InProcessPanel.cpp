/*
 * Brings the panel up inside the benchmark's own process. The constructor settles the port mapping
 * before it creates the forms, and returns only with the window painted and the line empty.
 * control() then looks widgets up in the global Form1.
 */
#include "InProcessPanel.h"

#include "Application.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QElapsedTimer>
#include <QWidget>

#include <stdexcept>

InProcessPanel::InProcessPanel(int& argc, char** argv, Line line) {
  if (line == Line::ThroughSer2net) m_server = std::make_unique<Ser2net>(m_pty.devicePath());
  mapPort(QStringLiteral("COM1"), m_server ? m_server->url() : m_pty.devicePath());
  // A platform already set in the environment wins. Qt reads the variable while the application is
  // constructed, so this comes first.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  m_application = std::make_unique<TApplication>(argc, argv);
  Form1 = m_application->createForm<TForm1>();
  Info = m_application->createForm<TInfo>();
  Form1->show();
  if (m_pty.read(8, std::chrono::seconds(5)).size() != 8)
    throw std::runtime_error("no start-up frame at the far end");
  QElapsedTimer settle;  // let the window be laid out and painted once
  settle.start();
  while (settle.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 50);
  m_pty.drain();
}

// Defaulted here because unique_ptr needs the complete TApplication to delete it.
InProcessPanel::~InProcessPanel() = default;

QWidget* InProcessPanel::control(const char* name) const {
  auto* control = Form1->findChild<QWidget*>(QString::fromLatin1(name));
  if (!control) throw std::runtime_error(std::string("the main window has no ") + name);
  return control;
}
