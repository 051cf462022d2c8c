#pragma once

#include "Frame.h"
#include "FrameSplitter.h"
#include "PseudoTerminal.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// The simulator's end of the line: reads what clients write to the pseudo-terminal as it
// arrives (the event loop sleeps until then) and hands it on as frames. A pause longer than
// GroupGap ends a group of bytes.
class AdapterPort : public QObject {
  Q_OBJECT

public:
  static constexpr int GroupGap = 3;  // milliseconds

  explicit AdapterPort(QObject* parent = nullptr);  // throws std::system_error

  QString slavePath() const { return QString::fromStdString(m_pty.slavePath()); }

signals:
  void frameReceived(const Frame& frame);
  // Reading the line failed for good; nothing more will arrive.
  void failed(const QString& message);

private:
  void readAvailable();

  PseudoTerminal m_pty;
  FrameSplitter m_splitter;
  QElapsedTimer m_clock;
  QTimer m_gap;
  QSocketNotifier* m_notifier = nullptr;
};
