/*
 * Shows the state of a simulated adapter. Each frame is shifted into a register, whose outputs
 * light the lamps and turn a drawn camera head. showFrame first brings the head up to date under
 * the old outputs, then changes the register, the logs and the counters, and last starts or stops
 * the motion timer. While that timer runs, moveHead steps the head by the time measured since the
 * previous step.
 */
#include "AdapterWindow.h"

#include "CameraView.h"
#include "Lamp.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// Sets how often the head is redrawn, not its speed: moveHead passes on the time measured, so a
// late tick gives a longer step.
constexpr int MotionInterval = 20;  // milliseconds between steps of the drawn head

// An output with used false gets a greyed meaning and a red lamp instead of a green one.
struct OutputInfo {
  const char* meaning;
  bool used;
};

// Indexed by slot.
constexpr std::array<OutputInfo, FrameSize> OutputTable{{
    {"kamera: prawo", true},
    {"nieużywane", false},
    {"kamera: lewo", true},
    {"nieużywane", false},
    {"kamera: dół", true},
    {"kamera: góra", true},
    {"oświetlenie 2", true},
    {"oświetlenie 1", true},
}};

// The checks are independent, so a frame that is both cut and has a bad value gets both reasons,
// joined by a comma.
QString warningText(const Frame& frame) {
  QStringList what;
  if (frame.cut()) what << QStringLiteral("niepełna ramka (%1 B)").arg(frame.bytes.size());
  if (frame.badValue()) what << QStringLiteral("bajt różny od 00 i FF");
  // The message counts bytes from 1: its bytes 2 and 4 are slots 1 and 3, the unused entries of
  // OutputTable.
  if (frame.unusedOn())
    what << QStringLiteral("niezerowy bajt na nieużywanym wyjściu (bajt 2 lub 4)");
  return QString::fromStdString(frameLine(frame)) + QStringLiteral("  — ") +
         what.join(QStringLiteral(", "));
}

// Once the view holds the given number of lines, each new one pushes out the oldest, so a long run
// does not grow the log without end. The view has no parent until a layout takes it.
QPlainTextEdit* logView(int lines) {
  auto* view = new QPlainTextEdit;
  view->setReadOnly(true);
  view->setMaximumBlockCount(lines);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->setMinimumWidth(420);
  return view;
}

}  // namespace

AdapterWindow::AdapterWindow(const QString& portPath, QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("kamera-adapter"));

  auto* outputs = new QGroupBox(QStringLiteral("Wyjścia"));
  auto* grid = new QGridLayout(outputs);
  const QStringList headings{QStringLiteral("Bajt"), QStringLiteral("Urządzenie"),
                             QStringLiteral("Znaczenie"), QStringLiteral("Stan")};
  for (int column = 0; column < headings.size(); ++column)
    grid->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(headings[column])), 0, column);
  // Row 0 holds the headings, so slot 0 goes to row 1 and is shown as byte 1. Object names keep
  // the slot number: byte 1 has the lamp "output0".
  for (int slot = 0; slot < FrameSize; ++slot) {
    const int row = slot + 1;
    grid->addWidget(new QLabel(QString::number(slot + 1)), row, 0);
    grid->addWidget(new QLabel(QString::number(deviceOf(slot))), row, 1);
    auto* meaning = new QLabel(QString::fromUtf8(OutputTable[slot].meaning));
    meaning->setEnabled(OutputTable[slot].used);
    grid->addWidget(meaning, row, 2);
    m_outputLamps[slot] =
        new Lamp(OutputTable[slot].used ? QColor(0x20, 0xD0, 0x20) : QColor(0xE0, 0x30, 0x30), 12);
    m_outputLamps[slot]->setObjectName(QStringLiteral("output%1").arg(slot));
    m_outputLamps[slot]->setAccessibleName(QStringLiteral("urządzenie %1").arg(deviceOf(slot)));
    grid->addWidget(m_outputLamps[slot], row, 3);
  }

  auto* lighting = new QGroupBox(QStringLiteral("Oświetlenie"));
  auto* lamps = new QHBoxLayout(lighting);
  m_light1 = new Lamp(QColor(0xFF, 0xE0, 0x40), 36);
  m_light1->setObjectName(QStringLiteral("light1"));
  m_light1->setAccessibleName(QStringLiteral("oświetlenie 1"));
  m_light2 = new Lamp(QColor(0xFF, 0xE0, 0x40), 36);
  m_light2->setObjectName(QStringLiteral("light2"));
  m_light2->setAccessibleName(QStringLiteral("oświetlenie 2"));
  for (auto [lamp, caption] : {std::pair{m_light1, "1"}, std::pair{m_light2, "2"}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(lamp, 0, Qt::AlignHCenter);
    column->addWidget(new QLabel(QString::fromLatin1(caption)), 0, Qt::AlignHCenter);
    lamps->addLayout(column);
  }

  auto* camera = new QGroupBox(QStringLiteral("Kamera"));
  m_camera = new CameraView;
  (new QVBoxLayout(camera))->addWidget(m_camera);

  m_counters = new QLabel;
  m_counters->setObjectName(QStringLiteral("counters"));
  m_log = logView(LogLines);
  m_log->setObjectName(QStringLiteral("log"));
  m_warningLog = logView(LogLines);
  m_warningLog->setObjectName(QStringLiteral("warnings"));

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Port: %1").arg(portPath)));
  left->addWidget(outputs);
  left->addWidget(lighting);
  left->addWidget(camera);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(m_counters);
  right->addWidget(new QLabel(QStringLiteral("Ostatnie ramki")));
  right->addWidget(m_log, 3);
  right->addWidget(new QLabel(QStringLiteral("Ostrzeżenia")));
  right->addWidget(m_warningLog, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addLayout(right, 1);

  // The head is only stepped while a direction output turns it, so an idle simulator sleeps.
  m_motion.setInterval(MotionInterval);
  connect(&m_motion, &QTimer::timeout, this, &AdapterWindow::moveHead);
  // Must come after the lamps and the counter label are made, as it writes to all of them. It
  // shows the register's state before the first frame.
  showOutputs();
}

void AdapterWindow::showFrame(const Frame& frame) {
  if (m_motion.isActive()) moveHead();  // the head turned under the old outputs until now
  m_register.shiftIn(frame.bytes);
  ++m_frames;
  // Counts the bytes that came, not whole frames: one frame of 8 bytes and a cut one of 3 give 2
  // frames and 11 bytes.
  m_bytes += static_cast<long long>(frame.bytes.size());
  m_log->appendPlainText(QString::fromStdString(frameLine(frame)));
  if (frame.anomalous()) {
    ++m_warnings;
    m_warningLog->appendPlainText(warningText(frame));
  }
  showOutputs();
  if (m_head.moves(m_register.outputs())) {
    // The clock starts together with the timer, so idle time is not counted as turning. A running
    // timer is left alone, because start() would begin its interval again and put off the next
    // tick.
    if (!m_motion.isActive()) {
      m_motionClock.start();
      m_motion.start();
    }
  } else {
    m_motion.stop();
  }
}

// restart() returns the milliseconds since the last call and sets the clock to zero, so no stretch
// of time is counted twice, whether the timer or showFrame calls. A 20 ms step passes 0.02 seconds
// to the head.
void AdapterWindow::moveHead() {
  m_head.advance(m_register.outputs(), static_cast<double>(m_motionClock.restart()) / 1000.0);
  m_camera->setAngles(m_head.pan(), m_head.tilt());
  // Once stopped here, the timer stays off until showFrame finds that the outputs move the head.
  if (!m_head.moves(m_register.outputs())) m_motion.stop();
}

void AdapterWindow::showOutputs() {
  for (int slot = 0; slot < FrameSize; ++slot) m_outputLamps[slot]->setOn(m_register.on(slot));
  m_light1->setOn(m_register.on(Slot::Light1));
  m_light2->setOn(m_register.on(Slot::Light2));
  m_counters->setText(QStringLiteral("Ramki: %1   Bajty: %2   Ostrzeżenia: %3")
                          .arg(m_frames)
                          .arg(m_bytes)
                          .arg(m_warnings));
}
