#pragma once

#include "CameraHead.h"
#include "Frame.h"
#include "ShiftRegister.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>

class CameraView;
class Lamp;
class QLabel;
class QPlainTextEdit;

// The simulator's window: the eight outputs with their devices, the two lighting lamps, the
// camera head that the direction outputs turn, counters, the last frames and the warnings.
class AdapterWindow : public QWidget {
  Q_OBJECT

public:
  static constexpr int LogLines = 200;

  explicit AdapterWindow(const QString& portPath, QWidget* parent = nullptr);

  void showFrame(const Frame& frame);
  const CameraHead& head() const { return m_head; }

private:
  void moveHead();
  void showOutputs();

  ShiftRegister m_register;
  CameraHead m_head;
  QTimer m_motion;
  QElapsedTimer m_motionClock;
  long long m_frames = 0;
  long long m_bytes = 0;
  long long m_warnings = 0;

  std::array<Lamp*, FrameSize> m_outputLamps{};
  Lamp* m_light1 = nullptr;
  Lamp* m_light2 = nullptr;
  CameraView* m_camera = nullptr;
  QLabel* m_counters = nullptr;
  QPlainTextEdit* m_log = nullptr;
  QPlainTextEdit* m_warningLog = nullptr;
};
