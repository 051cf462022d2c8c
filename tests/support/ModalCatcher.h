#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Waits for the next modal window (an error box shown by a handler, say), lets the test look at it,
// and closes it, so that the code that opened it can go on.
class ModalCatcher : public QObject {
public:
  using Inspect = std::function<void(QWidget*)>;

  explicit ModalCatcher(Inspect inspect = {}) : m_inspect(std::move(inspect)) {
    connect(&m_timer, &QTimer::timeout, this, &ModalCatcher::poll);
    m_timer.start(5);
  }

  int caught() const { return m_caught; }
  QString lastText() const { return m_lastText; }
  QString lastTitle() const { return m_lastTitle; }

private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last) return;
    m_last = modal;
    ++m_caught;
    m_lastTitle = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) m_lastText = box->text();
    if (m_inspect) m_inspect(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    } else {
      modal->close();
    }
  }

  Inspect m_inspect;
  QTimer m_timer;
  QPointer<QWidget> m_last;
  int m_caught = 0;
  QString m_lastText;
  QString m_lastTitle;
};
