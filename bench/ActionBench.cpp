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

QMouseEvent mouseEvent(QWidget* button, QEvent::Type type) {
  const QPointF centre = QRectF(button->rect()).center();
  return QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                     type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                     Qt::NoModifier);
}

// Microseconds from the event to its frame at the far end.
double timed(QWidget* button, QEvent::Type type, PtyPair& pty) {
  QMouseEvent event = mouseEvent(button, type);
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

void untimed(QWidget* button, QEvent::Type type) {
  QMouseEvent event = mouseEvent(button, type);
  QApplication::sendEvent(button, &event);
  QApplication::processEvents();
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = parseOptions(argc, argv);
  InProcessPanel panel(argc, argv);
  QWidget* light = panel.control("KKl1");
  QWidget* up = panel.control("KKl3");
  const int runs = options.quick ? 1 : 5;
  const int actions = options.quick ? 50 : 2000;
  std::vector<double> lightP50, lightP99, upP50, upP99;
  for (int run = 0; run < runs; ++run) {
    std::vector<double> lightTimes, upTimes;
    for (int i = 0; i < actions; ++i) {
      untimed(light, QEvent::MouseButtonPress);  // a click sends at its release
      lightTimes.push_back(timed(light, QEvent::MouseButtonRelease, panel.pty()));
      upTimes.push_back(timed(up, QEvent::MouseButtonPress, panel.pty()));
      upTimes.push_back(timed(up, QEvent::MouseButtonRelease, panel.pty()));
    }
    lightP50.push_back(percentile(lightTimes, 50));
    lightP99.push_back(percentile(lightTimes, 99));
    upP50.push_back(percentile(upTimes, 50));
    upP99.push_back(percentile(upTimes, 99));
  }
  const std::string of = " µs; " + std::to_string(runs) + " run(s) of " + std::to_string(actions);
  const Summary l50 = summarise(lightP50), l99 = summarise(lightP99);
  printRow("Action to frame: click on \"Oświetlenie 1\" (release to frame)", "p99 ≤ 85 µs",
           "p50 " + format(l50) + ", p99 " + format(l99) + of + " clicks", l99.median <= 85);
  const Summary u50 = summarise(upP50), u99 = summarise(upP99);
  printRow("Action to frame: press and release on \"Góra\"", "p99 ≤ 85 µs",
           "p50 " + format(u50) + ", p99 " + format(u99) + of + " presses and releases",
           u99.median <= 85);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_action: %s\n", e.what());
  return 1;
}
