// Action to frame: synthetic presses and releases on "Oświetlenie 1" and "Góra", in this
// process, timed from handing the event over to the eight bytes being readable at the far end.
// "Lewo" and "Prawo" are left out: their press waits 30 ms by design.
#include "InProcessPanel.h"
#include "Report.h"
#include "Stats.h"
#include "Unit1.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

QMouseEvent MouseEvent(QWidget* button, QEvent::Type type) {
  const QPointF centre = QRectF(button->rect()).center();
  return QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                     type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                     Qt::NoModifier);
}

// Microseconds from the event to its frame at the far end.
double Timed(QWidget* button, QEvent::Type type, PtyPair& pty) {
  QMouseEvent event = MouseEvent(button, type);
  const Clock::time_point t0 = Clock::now();
  QApplication::sendEvent(button, &event);
  const QByteArray frame = pty.read(8, std::chrono::seconds(2));
  if (frame.size() != 8) throw std::runtime_error("an action sent no frame");
  const Clock::time_point t1 = Clock::now();
  if (std::string_view(frame.constData(), frame.size()) != FrameText)
    throw std::runtime_error("the far end got another frame than the one built");
  QApplication::processEvents();  // the repaint that the action asked for, untimed
  return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

void Untimed(QWidget* button, QEvent::Type type) {
  QMouseEvent event = MouseEvent(button, type);
  QApplication::sendEvent(button, &event);
  QApplication::processEvents();
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = ParseOptions(argc, argv);
  InProcessPanel panel(argc, argv);
  QWidget* light = panel.Control("KKl1");
  QWidget* up = panel.Control("KKl3");
  const int runs = options.quick ? 1 : 5;
  const int actions = options.quick ? 50 : 2000;
  std::vector<double> lightP50, lightP99, upP50, upP99;
  for (int run = 0; run < runs; ++run) {
    std::vector<double> lightTimes, upTimes;
    for (int i = 0; i < actions; ++i) {
      Untimed(light, QEvent::MouseButtonPress);  // a click sends at its release
      lightTimes.push_back(Timed(light, QEvent::MouseButtonRelease, panel.Pty()));
      upTimes.push_back(Timed(up, QEvent::MouseButtonPress, panel.Pty()));
      upTimes.push_back(Timed(up, QEvent::MouseButtonRelease, panel.Pty()));
    }
    lightP50.push_back(Percentile(lightTimes, 50));
    lightP99.push_back(Percentile(lightTimes, 99));
    upP50.push_back(Percentile(upTimes, 50));
    upP99.push_back(Percentile(upTimes, 99));
  }
  const std::string of = " µs; " + std::to_string(runs) + " run(s) of " + std::to_string(actions);
  const Summary l50 = Summarise(lightP50), l99 = Summarise(lightP99);
  PrintRow("Action to frame: click on \"Oświetlenie 1\" (release to frame)", "p99 ≤ 85 µs",
           "p50 " + Format(l50) + ", p99 " + Format(l99) + of + " clicks", l99.median <= 85);
  const Summary u50 = Summarise(upP50), u99 = Summarise(upP99);
  PrintRow("Action to frame: press and release on \"Góra\"", "p99 ≤ 85 µs",
           "p50 " + Format(u50) + ", p99 " + Format(u99) + of + " presses and releases",
           u99.median <= 85);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_action: %s\n", e.what());
  return 1;
}
