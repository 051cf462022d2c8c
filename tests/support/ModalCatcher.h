#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QThread>

#include <functional>
#include <utility>
#include <vector>

// Answers the modal windows that a test, or a program that a test drives, runs with exec(): each
// is handed to the latest catcher that lives as soon as it shows (an error box shown by a handler,
// say), then closed if the answer left it open (a message box by its OK), so that the code that
// opened it can go on. One that shows while no catcher lives is unexpected: it is handed to what
// onUnexpected set (the tests fail at once with its text) and closed, so that nothing waits on it.
class ModalCatcher {
public:
  using Answer = std::function<void(QWidget* modal)>;
  using Unexpected = std::function<void(const QString& what)>;

  explicit ModalCatcher(Answer answer = {}) : m_answer(std::move(answer)) {
    watch();
    catchers().push_back(this);
  }
  ~ModalCatcher() { std::erase(catchers(), this); }
  ModalCatcher(const ModalCatcher&) = delete;
  ModalCatcher& operator=(const ModalCatcher&) = delete;

  int caught() const { return m_caught; }
  QString lastText() const { return m_lastText; }
  QString lastTitle() const { return m_lastTitle; }
  // The message boxes' texts since the last call.
  QStringList takeTexts() { return std::exchange(m_texts, {}); }

  static void onUnexpected(Unexpected unexpected) {
    watch();
    unexpectedHandler() = std::move(unexpected);
  }

  // The title and, for a message box, the text: what a test reports of a window it did not expect.
  static QString describe(const QWidget* modal) {
    const auto* box = qobject_cast<const QMessageBox*>(modal);
    return box ? modal->windowTitle() + QStringLiteral(": ") + box->text() : modal->windowTitle();
  }

private:
  // Sees every window that shows, in this program's one application object.
  class Watch : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        // Looked at from the event loop that exec() runs once the window has shown.
        if (window->isWindow())
          QMetaObject::invokeMethod(
              this,
              [window = QPointer<QWidget>(window), level = QThread::currentThread()->loopLevel()] {
                if (QThread::currentThread()->loopLevel() > level) shown(window);
              },
              Qt::QueuedConnection);
      }
      return false;
    }
  };

  static void watch() {
    [[maybe_unused]] static const Watch* installed = [] {
      auto* made = new Watch;
      made->setParent(qApp);  // owned by the application object
      qApp->installEventFilter(made);
      return made;
    }();
  }

  static std::vector<ModalCatcher*>& catchers() {
    static std::vector<ModalCatcher*> living;
    return living;
  }

  static Unexpected& unexpectedHandler() {
    static Unexpected handler;
    return handler;
  }

  // Only a modal window run by exec() (a message box, a dialog) keeps its caller waiting, in an
  // event loop entered after it has shown; one that is merely shown is the test's own business.
  static void shown(const QPointer<QWidget>& modal) {
    if (!modal || !modal->isVisible() || !modal->isModal()) return;
    if (catchers().empty()) {
      if (unexpectedHandler()) unexpectedHandler()(describe(modal));
    } else {
      catchers().back()->answer(modal);
    }
    if (modal && modal->isVisible()) close(modal);
  }

  static void close(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Ok))
      box->button(QMessageBox::Ok)->click();
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }

  void answer(QWidget* modal) {
    ++m_caught;
    m_lastTitle = modal->windowTitle();
    if (const auto* box = qobject_cast<const QMessageBox*>(modal)) {
      m_lastText = box->text();
      m_texts << m_lastText;
    }
    if (m_answer) m_answer(modal);
  }

  Answer m_answer;
  int m_caught = 0;
  QString m_lastText;
  QString m_lastTitle;
  QStringList m_texts;
};
