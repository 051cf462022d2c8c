#pragma once

#include <QApplication>
#include <QString>

#include <concepts>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

// The application object: owns the program's windows, runs the event loop and reports every
// failure that reaches it in the program-wide error box.
class TApplication : public QApplication {
  Q_OBJECT

public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;  // destroys the windows, the last created first

  // The program file's name without folder and extension, every letter after the first lowered.
  QString title() const { return m_title; }

  // Creates a window, which the application then owns; the first one is the main window.
  template <std::derived_from<QWidget> Form>
  Form* createForm() {
    auto form = std::make_unique<Form>();
    Form* raw = form.get();
    adopt(std::move(form));
    return raw;
  }

  QWidget* mainForm() const { return m_forms.empty() ? nullptr : m_forms.front().get(); }

  // Shows the main window and handles events until a terminate request.
  int run();
  // Ends the event loop; a request made before Run ends the program once start-up is done.
  void terminate();

  // Reports the exception being handled (call from a catch block) or the given one.
  void handleException() { showException(std::current_exception()); }
  void showException(std::exception_ptr failure);

  bool notify(QObject* receiver, QEvent* event) override;

private:
  void adopt(std::unique_ptr<QWidget> form);
  void useProgramIcon();

  QString m_title;
  std::vector<std::unique_ptr<QWidget>> m_forms;
  bool m_running = false;
  bool m_terminating = false;
};

// The application object of this run.
TApplication* application();

// Title rule for a program file: "C:/x/KAMERA.EXE" gives "Kamera".
QString applicationTitleFor(const QString& programFile);

// The error box text: the message with a full stop added when its last character sorts after ".".
QString errorBoxText(const QString& message);

// Wraps a handler so that whatever it throws is reported instead of crossing Qt's event loop.
template <typename Handler>
auto guarded(Handler handler) {
  return [handler = std::move(handler)](auto&&... args) {
    try {
      handler(std::forward<decltype(args)>(args)...);
    } catch (...) {
      application()->handleException();
    }
  };
}
