#pragma once

#include "FileDescriptor.h"

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

// Turns the given signals into a Qt signal on the event loop (the handler only writes a byte to a
// socket that the loop watches), so that the program can end through its ordinary clean-up.
// One instance per program.
class SignalWatcher : public QObject {
  Q_OBJECT

public:
  explicit SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
  ~SignalWatcher() override;

signals:
  void received(int signal);

private:
  void drain();

  TFileDescriptor m_read;
  TFileDescriptor m_write;
  QSocketNotifier* m_notifier = nullptr;
};
