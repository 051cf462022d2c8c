// The panel on the real Linux serial drivers: the 8250 driver on an emulated 16550 UART and
// ftdi_sio on an emulated FTDI USB adapter, in a QEMU guest of the tests' own. The far end of
// each device is read here with time stamps; QEMU's trace of the devices tells what the drivers
// programmed (line settings, DTR and RTS).
#include "Guest.h"
#include "GuestPanel.h"
#include "LineTrace.h"
#include "Ser2net.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
using namespace std::chrono_literals;

const QString Off = QStringLiteral("00 00 00 00 00 00 00 00");
const QString Light1 = QStringLiteral("00 00 00 00 00 00 00 FF");
const QString Lights = QStringLiteral("00 00 00 00 00 00 FF FF");
const QString UpLights = QStringLiteral("00 00 00 00 00 FF FF FF");
constexpr char Xoff = 0x13;
constexpr char Xon = 0x11;

QString device(Adapter adapter) {
  return adapter == Adapter::Uart ? QStringLiteral("/dev/ttyS0") : QStringLiteral("/dev/ttyUSB0");
}

GuestStream& farEnd(Guest& guest, Adapter adapter) {
  return adapter == Adapter::Uart ? guest.uart() : guest.ftdi();
}

QStringList framesIn(const QByteArray& bytes) {
  QStringList frames;
  for (qsizetype at = 0; at < bytes.size(); at += 8)
    frames << QString::fromLatin1(bytes.mid(at, 8).toHex(' ').toUpper());
  return frames;
}

// The same line, the rate within half a per cent: the FTDI chip makes its rate by dividing 3 MHz
// in eighths, and QEMU's trace gives the rate that results (57553 for 57600, 115384 for 115200).
bool sameLine(const QString& actual, const QString& expected) {
  const double rate = actual.section(QLatin1Char(' '), 0, 0).toDouble();
  const double wanted = expected.section(QLatin1Char(' '), 0, 0).toDouble();
  return std::abs(rate - wanted) <= wanted * 0.005 &&
         actual.section(QLatin1Char(' '), 1) == expected.section(QLatin1Char(' '), 1);
}

double milliseconds(WallClock::duration time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

// The last line setting programmed before the given time, or "" when there was none.
QString settingAt(const std::vector<LineSetting>& settings, WallClock::time_point when) {
  QString text;
  for (const LineSetting& setting : settings)
    if (setting.when <= when) text = setting.text;
  return text;
}

QString lockFile(Adapter adapter) {
  return QStringLiteral("/run/lock/LCK..") + device(adapter).section(QLatin1Char('/'), -1);
}

// The PID a UUCP lock file names (its first line), or "" when there is no lock file.
QString lockOwner(Guest& guest, Adapter adapter) {
  const Guest::Reply reply = guest.run(QStringLiteral("head -n 1 %1").arg(lockFile(adapter)));
  return reply.status == 0 ? reply.output.trimmed() : QString();
}

// A second panel on the device, started and ended at once (its input is empty): the text of the
// first error box of its start-up.
QString secondPanel(Guest& guest, Adapter adapter) {
  return guest
      .run(QStringLiteral("KAMERA_PORTS='COM1=%1' QT_QPA_PLATFORM=offscreen "
                          "XDG_RUNTIME_DIR=/tmp/runtime '%2' 2>/dev/null | grep -m 1 '^box'")
               .arg(device(adapter), Guest::guestPath(QStringLiteral(DRIVER_PANEL_PROGRAM))))
      .output.trimmed()
      .section(QLatin1Char(' '), 2);
}

// Another program holding the device until Release(): a Qt Serial Port program ("qt":
// tests/comport/QtSerialPortUser.cpp) or one that sets exclusive mode only ("exclusive":
// tests/driver/DriverExclusive.cpp). Said() is "held", or "refused" when it could not open it.
class Holder {
public:
  Holder(Guest& guest, const QString& kind, Adapter adapter) : m_guest(guest) {
    const QString program =
        Guest::guestPath(kind == QStringLiteral("qt") ? QStringLiteral(QT_SERIAL_PORT_USER)
                                                      : QStringLiteral(DRIVER_EXCLUSIVE_PROGRAM));
    m_guest.run(QStringLiteral("rm -f /tmp/hold.*; mkfifo /tmp/hold.in; "
                               "('%1' hold %2 </tmp/hold.in >/tmp/hold.out 2>&1; "
                               "echo $? >/tmp/hold.status) & "
                               "(sleep 600 >/tmp/hold.in & echo $! >/tmp/hold.writer); n=0; "
                               "while [ ! -s /tmp/hold.out ] && [ ! -e /tmp/hold.status ] && "
                               "[ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done")
                    .arg(program, device(adapter)));
    m_said = m_guest.run(QStringLiteral("head -n 1 /tmp/hold.out")).output.trimmed();
    if (m_said.isEmpty()) m_said = QStringLiteral("refused");
  }
  ~Holder() { release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  QString said() const { return m_said; }
  // Ends its input, so that it lets the device go as its kind of program does, and waits for it.
  void release() {
    if (m_released) return;
    m_released = true;
    m_guest.run(
        QStringLiteral("kill $(cat /tmp/hold.writer); n=0; "
                       "while [ ! -e /tmp/hold.status ] && [ $n -lt 100 ]; do "
                       "sleep 0.1; n=$((n+1)); done"));
  }

private:
  Guest& m_guest;
  QString m_said;
  bool m_released = false;
};
}  // namespace

Q_DECLARE_METATYPE(Adapter)

class TestDriver : public QObject {
  Q_OBJECT

  std::unique_ptr<Guest> m_guest;

  // The guest of this run, booted at first use and again after a case that failed.
  Guest* theGuest() {
    if (!m_guest) {
      m_guest = std::make_unique<Guest>(std::chrono::seconds(300));
      if (m_guest->isUp())
        qInfo("guest booted in %lld ms", static_cast<long long>(m_guest->bootTime().count()));
    }
    return m_guest->isUp() ? m_guest.get() : nullptr;
  }

  static void adapterRows() {
    QTest::addColumn<Adapter>("adapter");
    QTest::newRow("UART") << Adapter::Uart;
    QTest::newRow("FTDI") << Adapter::Ftdi;
  }

  int m_plugs = 0;  // adapters plugged in since boot, each under an id of its own

  // device_del, then waits until the guest's /dev/ttyUSB0 is gone.
  bool unplug(Guest& guest) {
    guest.monitor(m_plugs == 0 ? QStringLiteral("device_del ftdi")
                               : QStringLiteral("device_del ftdi%1").arg(m_plugs));
    return guest
               .run(
                   QStringLiteral("n=0; while [ -e /dev/ttyUSB0 ] && [ $n -lt 100 ]; do sleep 0.1; "
                                  "n=$((n+1)); done; [ ! -e /dev/ttyUSB0 ]"))
               .status == 0;
  }
  // device_add with a new id, then waits until the guest has /dev/ttyUSB0, and no other name.
  bool plug(Guest& guest) {
    guest.monitor(QStringLiteral("device_add usb-serial,chardev=ftdi,id=ftdi%1").arg(++m_plugs));
    return guest
               .run(QStringLiteral("n=0; while [ ! -e /dev/ttyUSB0 ] && [ ! -e /dev/ttyUSB1 ] && "
                                   "[ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done; sleep 0.3; "
                                   "[ -e /dev/ttyUSB0 ] && [ ! -e /dev/ttyUSB1 ]"))
               .status == 0;
  }

  static void lineSettingRows(Adapter adapter);
  void checkLineSetting(Adapter adapter);

private slots:
  void initTestCase() {
    const QString problem = Guest::unavailable();
    if (!problem.isEmpty()) QFAIL(qPrintable(problem));
  }

  void cleanup() {
    if (QTest::currentTestFailed() && m_guest) {
      qWarning("%s", qPrintable(m_guest->failure()));
      m_guest.reset();  // the next case gets a fresh guest
      m_plugs = 0;
    }
  }

  // The kernel raises DTR and RTS when the device is opened; the panel's open clears them before
  // its first frame, and nothing after that raises them: no frame, no settings change that keeps
  // "None" flow control, not the close.
  void open_data() { adapterRows(); }
  void open() {
    QFETCH(Adapter, adapter);
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    const WallClock::time_point before = WallClock::now();
    const std::size_t from = farEnd(*guest, adapter).received().size();
    GuestPanel panel(*guest, device(adapter));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.startUp().boxes, QStringList());
    QVERIFY(guest->waitUntil([&] { return farEnd(*guest, adapter).received().size() >= from + 8; },
                             10s));
    const WallClock::time_point firstFrame = farEnd(*guest, adapter).received()[from].when;
    for (const char* command :
         {"click KKl1", "press KKl3", "release KKl3", "settings BaudRateCombo=19200", "click KKl2",
          "settings DataBitsCombo=7 ParityCombo=Even", "click KlWyl", "click Koniec"}) {
      const PanelAnswer answer = panel.perform(QLatin1String(command));
      QVERIFY2(answer.done && answer.boxes.isEmpty(),
               qPrintable(QStringLiteral("%1: %2").arg(command, answer.boxes.join('|'))));
    }
    QCOMPARE(panel.exit(), std::optional<int>(0));

    const std::vector<ModemLines> changes = modemChanges(adapter, guest->trace(before));
    QVERIFY2(!changes.empty(), "the trace shows no write of the modem lines at all");
    // The open's own raise, then the panel's clear.
    const auto raised = std::find_if(changes.begin(), changes.end(), [](const ModemLines& lines) {
      return lines.dtr || lines.rts;
    });
    const auto cleared = std::find_if(
        raised, changes.end(), [](const ModemLines& lines) { return !lines.dtr && !lines.rts; });
    QVERIFY2(cleared != changes.end(), "DTR or RTS was never made inactive");
    if (raised != changes.end()) {
      qInfo("%s: DTR/RTS active for %.3f ms at open", QTest::currentDataTag(),
            milliseconds(cleared->when - raised->when));
    }
    QVERIFY2(cleared->when < firstFrame, "the start-up frame was sent with DTR or RTS active");
    for (auto later = cleared; later != changes.end(); ++later) {
      QVERIFY2(!later->dtr && !later->rts,
               qPrintable(QStringLiteral("DTR %1, RTS %2 %3 ms after the open's clear")
                              .arg(later->dtr)
                              .arg(later->rts)
                              .arg(milliseconds(later->when - cleared->when))));
    }
  }

  // An open refused after open() has raised DTR and RTS, here by a line setting the serial layer
  // refuses (1.5 stop bits with 8 data bits, chosen with the port in the settings dialog while the
  // panel has none open), leaves them inactive all the same. HUPCL is off, so that the close does
  // not drop them itself; the device is left with it on again, whatever the outcome.
  void refusedOpen_data() { adapterRows(); }
  void refusedOpen() {
    QFETCH(Adapter, adapter);
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    const WallClock::time_point before = WallClock::now();
    // stty's own open raises them, and without HUPCL its close leaves them up.
    QCOMPARE(guest->run(QStringLiteral("stty -F %1 -hupcl").arg(device(adapter))).status, 0);
    auto restoreHupcl =
        qScopeGuard([&] { guest->run(QStringLiteral("stty -F %1 hupcl").arg(device(adapter))); });
    GuestPanel panel(*guest, QStringLiteral("/dev/kamera-missing"),
                     QStringLiteral("COM2=") + device(adapter));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.startUp().boxes,
             QStringList{QStringLiteral("Unable to open com port (win error code: 2)")});
    const PanelAnswer refused =
        panel.perform(QStringLiteral("settings PortCombo=COM2 StopBitsCombo=1.5"));
    QVERIFY(refused.done);
    QCOMPARE(refused.boxes,
             QStringList{QStringLiteral("SetCommState function failed (win error code: 22)")});
    guest->watch(300ms);  // the trace of the last writes comes in
    const std::vector<ModemLines> changes = modemChanges(adapter, guest->trace(before));
    const auto raised = std::find_if(changes.begin(), changes.end(), [](const ModemLines& lines) {
      return lines.dtr || lines.rts;
    });
    QVERIFY2(raised != changes.end(), "the trace shows DTR and RTS never raised");
    QVERIFY2(!changes.back().dtr && !changes.back().rts,
             qPrintable(QStringLiteral("DTR %1, RTS %2 after the refused open")
                            .arg(changes.back().dtr)
                            .arg(changes.back().rts)));
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
    restoreHupcl.dismiss();
    QCOMPARE(guest->run(QStringLiteral("stty -F %1 hupcl").arg(device(adapter))).status, 0);
  }

  // Every frame of a session reaches the far end byte for byte, in order, one frame per change.
  void frames_data() { adapterRows(); }
  void frames() {
    QFETCH(Adapter, adapter);
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    const std::size_t from = farEnd(*guest, adapter).received().size();
    GuestPanel panel(*guest, device(adapter));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QVERIFY(guest->waitUntil([&] { return farEnd(*guest, adapter).bytes(from).size() >= 8; }, 10s));
    QCOMPARE(framesIn(farEnd(*guest, adapter).bytes(from)), QStringList{Off});
    const std::pair<const char*, QString> session[] = {
        {"click KKl1", Light1},
        {"click KKl2", Lights},
        {"press KKl3", UpLights},
        {"release KKl3", Lights},
        {"click KKl1", QStringLiteral("00 00 00 00 00 00 FF 00")},
        {"click KlWyl", Off}};
    QStringList expected{Off};
    for (const auto& [command, frame] : session) {
      const PanelAnswer answer = panel.perform(QLatin1String(command));
      QVERIFY2(answer.done && answer.boxes.isEmpty(), command);
      expected << frame;
      // Each change is one whole frame at the far end before the next change is made.
      QVERIFY2(
          guest->waitUntil(
              [&] { return farEnd(*guest, adapter).bytes(from).size() >= 8 * expected.size(); },
              10s),
          command);
      QCOMPARE(framesIn(farEnd(*guest, adapter).bytes(from)), expected);
    }
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
    guest->watch(300ms);
    QCOMPARE(framesIn(farEnd(*guest, adapter).bytes(from)), expected);  // nothing at the close
  }

  // Start-up programs 9600 8N1; each choice of the settings dialog reaches the device as
  // chosen; a refused choice leaves the device as it was.
  void uartLineSettings_data() { lineSettingRows(Adapter::Uart); }
  void uartLineSettings() { checkLineSetting(Adapter::Uart); }
  void ftdiLineSettings_data() { lineSettingRows(Adapter::Ftdi); }
  void ftdiLineSettings() { checkLineSetting(Adapter::Ftdi); }

  // With "Software" flow control and XOFF from the far end, the next frame's write ends at the
  // write time-out with the failure box; after XON nothing of that frame comes late, and the next
  // change goes out whole. (The emulated FTDI chip takes the XON/XOFF setting but does not act on
  // it, so this is shown on the UART.)
  void softwareFlowControl() {
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    GuestStream& far = guest->uart();
    const std::size_t from = far.received().size();
    GuestPanel panel(*guest, device(Adapter::Uart));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    const PanelAnswer software =
        panel.perform(QStringLiteral("settings FlowControlCombo=Software"));
    QVERIFY2(software.done && software.boxes.isEmpty(), qPrintable(software.boxes.join('|')));
    far.send(QByteArray(1, Xoff));
    guest->watch(300ms);  // the guest takes it in
    const PanelAnswer stopped = panel.perform(QStringLiteral("click KKl1"));
    QVERIFY(stopped.done);
    QCOMPARE(stopped.boxes.size(), 1);
    qInfo("the stopped write ended after %d ms: %s", stopped.boxTimes.front(),
          qPrintable(stopped.boxes.front()));
    QVERIFY2(stopped.boxTimes.front() >= 1700 && stopped.boxTimes.front() <= 2600,
             qPrintable(QString::number(stopped.boxTimes.front())));
    far.send(QByteArray(1, Xon));
    guest->watch(1000ms);
    QCOMPARE(framesIn(far.bytes(from)), QStringList{Off});  // nothing of the failed frame
    // Usable: the next change carries the whole state, the light of the failed frame included.
    const PanelAnswer next = panel.perform(QStringLiteral("click KKl2"));
    QVERIFY2(next.done && next.boxes.isEmpty(), qPrintable(next.boxes.join('|')));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 16; }, 10s));
    QCOMPARE(framesIn(far.bytes(from)), (QStringList{Off, Lights}));
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
  }

  // The whole chain panel -> TCP -> ser2net -> kernel driver -> device, in the guest over its own
  // loopback, with the ser2net.yaml that the README gives: the open programs 9600 8N1 and leaves
  // DTR and RTS inactive before the first frame, a choice of the dialog reaches the device, a
  // refused one leaves it as it was, and every frame arrives byte for byte.
  void network_data() {
    QTest::addColumn<Adapter>("adapter");
    QTest::addColumn<QString>("options");  // of ser2net's connector
    // The README's connector drops the modem lines at ser2net's open; without it the panel's
    // commands are what drops them.
    QTest::newRow("UART") << Adapter::Uart << QStringLiteral(",dtr=off,rts=off");
    QTest::newRow("FTDI") << Adapter::Ftdi << QStringLiteral(",dtr=off,rts=off");
    QTest::newRow("UART, lines left to the panel") << Adapter::Uart << QString();
    QTest::newRow("FTDI, lines left to the panel") << Adapter::Ftdi << QString();
  }
  void network() {
    QFETCH(Adapter, adapter);
    QFETCH(QString, options);
    if (const QString missing = Ser2net::unavailable(); !missing.isEmpty())
      QFAIL(qPrintable(missing));
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    // ser2net's accepter finds no address while loopback has only 127.0.0.1 and ::1 (it asks the
    // resolver for configured addresses only, and those two do not count): one more of each.
    const Guest::Reply server = guest->run(
        QStringLiteral(
            "ip link set lo up; ip addr add 127.0.0.2/8 dev lo 2>/dev/null; "
            "ip addr add ::2/128 dev lo 2>/dev/null; "
            "printf '%%YAML 1.1\\n---\\nconnection: &kamera\\n"
            "  accepter: telnet(rfc2217),tcp,127.0.0.1,7000\\n"
            "  connector: serialdev,%1,9600n81,local%2\\n"
            "  options:\\n    kickolduser: false\\n    max-connections: 1\\n' >/tmp/ser2net.yaml; "
            "ser2net -n -d -c /tmp/ser2net.yaml -P /tmp/ser2net.pid >/tmp/ser2net.log 2>&1 & "
            "n=0; while ! grep -q ':1B58 00000000:0000 0A' /proc/net/tcp && [ $n -lt 100 ]; do "
            "sleep 0.1; n=$((n+1)); done; grep -q ':1B58 00000000:0000 0A' /proc/net/tcp")
            .arg(device(adapter), options));
    QVERIFY2(server.finished && server.status == 0,
             qPrintable(server.output + guest->run(QStringLiteral("cat /tmp/ser2net.log")).output));
    const auto stopServer =
        qScopeGuard([&] { guest->run(QStringLiteral("kill $(cat /tmp/ser2net.pid); sleep 0.3")); });

    const WallClock::time_point before = WallClock::now();
    GuestStream& far = farEnd(*guest, adapter);
    const std::size_t from = far.received().size();
    GuestPanel panel(*guest, QStringLiteral("rfc2217://127.0.0.1:7000"));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.startUp().boxes, QStringList());
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 8; }, 10s));
    const WallClock::time_point firstFrame = far.received()[from].when;
    qInfo("%s: %.0f ms from the panel's start to its first frame", QTest::currentDataTag(),
          milliseconds(firstFrame - panel.startUp().sent));
    const PanelAnswer light = panel.perform(QStringLiteral("click KKl1"));
    const PanelAnswer chosen = panel.perform(QStringLiteral(
        "settings BaudRateCombo=19200 DataBitsCombo=7 ParityCombo=Even StopBitsCombo=2"));
    const PanelAnswer second = panel.perform(QStringLiteral("click KKl2"));
    const PanelAnswer refused = panel.perform(QStringLiteral("settings StopBitsCombo=1.5"));
    const PanelAnswer last = panel.perform(QStringLiteral("click KKl1"));
    for (const PanelAnswer* answer : {&light, &chosen, &second, &last})
      QVERIFY2(answer->done && answer->boxes.isEmpty(), qPrintable(answer->boxes.join('|')));
    QCOMPARE(refused.boxes, QStringList{"SetCommState function failed (win error code: 22)"});
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 32; }, 10s));
    QCOMPARE(framesIn(far.bytes(from)),
             (QStringList{Off, Light1, Lights, QStringLiteral("00 00 00 00 00 00 FF 00")}));
    const WallClock::time_point lastFrame = far.received().back().when;
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));

    const std::vector<TraceEvent> trace = guest->trace(before);
    const std::vector<LineSetting> settings = lineSettings(adapter, trace);
    QCOMPARE(settingAt(settings, firstFrame), QStringLiteral("9600 8N1"));
    QVERIFY2(sameLine(settingAt(settings, second.answered), QStringLiteral("19200 7E2")),
             qPrintable(settingAt(settings, second.answered)));
    QVERIFY2(sameLine(settingAt(settings, lastFrame), QStringLiteral("19200 7E2")),
             qPrintable(settingAt(settings, lastFrame)));
    // ser2net's open of the device raises DTR and RTS (the kernel does); ser2net drops them at once
    // (dtr=off,rts=off) or the panel's first commands do; nothing raises them again while the
    // panel is connected.
    const std::vector<ModemLines> changes = modemChanges(adapter, trace);
    const auto raised = std::find_if(changes.begin(), changes.end(), [](const ModemLines& lines) {
      return lines.dtr || lines.rts;
    });
    if (raised != changes.end()) {
      const auto dropped = std::find_if(
          raised, changes.end(), [](const ModemLines& lines) { return !lines.dtr && !lines.rts; });
      QVERIFY2(dropped != changes.end(), "DTR or RTS was never made inactive");
      qInfo("%s: DTR/RTS active for %.3f ms from ser2net's open of the device",
            QTest::currentDataTag(), milliseconds(dropped->when - raised->when));
    }
    ModemLines atFirstFrame;
    for (const ModemLines& lines : changes) {
      if (lines.when <= firstFrame) atFirstFrame = lines;
      if (lines.when > firstFrame && lines.when <= lastFrame)
        QVERIFY2(!lines.dtr && !lines.rts, "DTR or RTS raised while the panel was connected");
    }
    QVERIFY2(!atFirstFrame.dtr && !atFirstFrame.rts, "the first frame went with DTR or RTS active");
  }

  // The real program under an X server of the guest's own, driven with xdotool, "COM1" mapped
  // to the FTDI adapter: the start-up frame is there before the window, then a lighting click,
  // a hold on "Góra", "Koniec".
  void wholeProgram() {
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    GuestStream& far = guest->ftdi();
    const std::size_t from = far.received().size();
    const QString program = Guest::guestPath(QStringLiteral(KAMERA_PROGRAM));
    QVERIFY2(!program.isEmpty(), KAMERA_PROGRAM);
    const Guest::Reply server = guest->run(QStringLiteral(
        "Xvfb :7 -nolisten tcp -screen 0 1024x768x24 >/tmp/xvfb.log 2>&1 & echo $! >/tmp/xvfb.pid; "
        "n=0; while [ ! -e /tmp/.X11-unix/X7 ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done; "
        "test -e /tmp/.X11-unix/X7"));
    QVERIFY2(server.finished && server.status == 0, qPrintable(server.output));
    const Guest::Reply started = guest->run(
        QStringLiteral("mkdir -p -m 700 /tmp/runtime; (DISPLAY=:7 KAMERA_PORTS=COM1=/dev/ttyUSB0 "
                       "XDG_RUNTIME_DIR=/tmp/runtime '%1' >/tmp/kamera.log 2>&1; "
                       "echo \"exit $?\" >&4) & "
                       "DISPLAY=:7 xdotool search --sync --name '^Form1$' | head -n 1 >/tmp/window")
            .arg(program),
        60s);
    const WallClock::time_point windowSeen = WallClock::now();
    QVERIFY2(started.finished && started.status == 0, qPrintable(started.output));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 8; }, 10s));
    QVERIFY2(far.received()[from + 7].when < windowSeen, "the window came before the first frame");
    const auto xdo = [&](const QString& steps) {
      const Guest::Reply reply =
          guest->run(QStringLiteral("DISPLAY=:7 xdotool %1")
                         .arg(steps)
                         .replace(QStringLiteral("@W"), QStringLiteral("$(cat /tmp/window)")));
      return reply.finished && reply.status == 0;
    };
    // The controls' centres in the client area: "Oświetlenie 1" (8,48 97×25), "Góra"
    // (64,152 57×49), "Koniec" (136,272 73×25).
    QVERIFY(xdo(QStringLiteral("mousemove --window @W 56 60 click 1")));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 16; }, 10s));
    QVERIFY(xdo(QStringLiteral("mousemove --window @W 92 176 mousedown 1")));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 24; }, 10s));
    QVERIFY(xdo(QStringLiteral("mouseup 1")));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 32; }, 10s));
    QVERIFY(xdo(QStringLiteral("mousemove --window @W 172 284 click 1")));
    const std::optional<QString> exit = guest->programLine(30s);
    guest->run(QStringLiteral("kill $(cat /tmp/xvfb.pid)"));
    QCOMPARE(exit, std::optional<QString>(QStringLiteral("exit 0")));
    QCOMPARE(framesIn(far.bytes(from)),
             (QStringList{Off, Light1, QStringLiteral("00 00 00 00 00 FF 00 FF"), Light1}));
  }
  // Pulled out while the panel sends: the next change fails with one box, and the device is let
  // go at once, so the adapter comes back under its own name; the next change after its return
  // opens it again and its frame carries the whole state. Every frame at the far end is whole.
  void unplugWhileSending() {
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    GuestStream& far = guest->ftdi();
    const std::size_t from = far.received().size();
    GuestPanel panel(*guest, device(Adapter::Ftdi));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.perform(QStringLiteral("click KKl1")).boxes, QStringList());
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 16; }, 10s));
    QVERIFY2(unplug(*guest), "the adapter did not go");
    for (const char* command : {"click KKl2", "click KKl1", "click KKl1"}) {
      const PanelAnswer away = panel.perform(QLatin1String(command));
      QVERIFY(away.done);
      QCOMPARE(away.boxes.size(), 1);  // one box for each change while it is away
      QVERIFY2(away.boxes.front().startsWith(QStringLiteral("WriteFile function failed")),
               qPrintable(away.boxes.front()));
    }
    QVERIFY2(plug(*guest), "the adapter did not come back as /dev/ttyUSB0 alone");
    const PanelAnswer back = panel.perform(QStringLiteral("click KKl1"));
    QVERIFY2(back.done && back.boxes.isEmpty(), qPrintable(back.boxes.join('|')));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 24; }, 10s));
    guest->watch(300ms);
    // The light switched while it was away is in the first frame after its return.
    QCOMPARE(framesIn(far.bytes(from)),
             (QStringList{Off, Light1, QStringLiteral("00 00 00 00 00 00 FF 00")}));
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
  }

  // Pulled out while idle: the line watcher lets the device go without a box, so it comes back
  // under its own name and the next change reaches it; pulled out again, "Koniec" still ends the
  // panel with status 0.
  void unplugWhileIdle() {
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    GuestStream& far = guest->ftdi();
    const std::size_t from = far.received().size();
    GuestPanel panel(*guest, device(Adapter::Ftdi));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 8; }, 10s));
    QVERIFY2(unplug(*guest), "the adapter did not go");
    guest->watch(1000ms);
    QVERIFY2(plug(*guest), "the adapter did not come back as /dev/ttyUSB0 alone");
    const PanelAnswer back = panel.perform(QStringLiteral("click KKl2"));
    QVERIFY(back.done);
    QCOMPARE(back.boxes, QStringList());  // none while idle, none now
    QVERIFY(guest->waitUntil([&] { return far.bytes(from).size() >= 16; }, 10s));
    QCOMPARE(framesIn(far.bytes(from)),
             (QStringList{Off, QStringLiteral("00 00 00 00 00 00 FF 00")}));
    QVERIFY2(unplug(*guest), "the adapter did not go");
    guest->watch(1000ms);
    const PanelAnswer end = panel.perform(QStringLiteral("click Koniec"));
    QVERIFY(end.done);
    QCOMPARE(end.boxes, QStringList());
    QCOMPARE(panel.exit(), std::optional<int>(0));
    QVERIFY2(plug(*guest), "the adapter did not come back as /dev/ttyUSB0 alone");
  }

  // While the panel holds the device, its UUCP lock file names it; a second panel and a Qt Serial
  // Port program are refused; the lock goes with the panel, and the device is free again.
  void panelHoldsPort_data() { adapterRows(); }
  void panelHoldsPort() {
    QFETCH(Adapter, adapter);
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    GuestPanel panel(*guest, device(adapter));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.startUp().boxes, QStringList());
    QCOMPARE(lockOwner(*guest, adapter), panel.pid());
    QCOMPARE(secondPanel(*guest, adapter),
             QStringLiteral("Unable to open com port (win error code: 16)"));
    {
      Holder qt(*guest, QStringLiteral("qt"), adapter);
      QCOMPARE(qt.said(), QStringLiteral("refused"));
    }
    QCOMPARE(lockOwner(*guest, adapter), panel.pid());
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
    QCOMPARE(lockOwner(*guest, adapter), QString());
    Holder after(*guest, QStringLiteral("qt"), adapter);
    QCOMPARE(after.said(), QStringLiteral("held"));
  }

  // The other way round: a Qt Serial Port program (lock file and exclusive mode) or a program that
  // put the device in exclusive mode only holds it; the panel is refused at start-up with code 1
  // (the device is busy), leaves the holder's lock as it was, and leaves none of its own.
  void otherProgramHoldsPort_data() {
    QTest::addColumn<Adapter>("adapter");
    QTest::addColumn<QString>("kind");
    QTest::newRow("Qt Serial Port, UART") << Adapter::Uart << QStringLiteral("qt");
    QTest::newRow("Qt Serial Port, FTDI") << Adapter::Ftdi << QStringLiteral("qt");
    QTest::newRow("exclusive mode, UART") << Adapter::Uart << QStringLiteral("exclusive");
    QTest::newRow("exclusive mode, FTDI") << Adapter::Ftdi << QStringLiteral("exclusive");
  }
  void otherProgramHoldsPort() {
    QFETCH(Adapter, adapter);
    QFETCH(QString, kind);
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    Holder holder(*guest, kind, adapter);
    QCOMPARE(holder.said(), QStringLiteral("held"));
    const QString holderLock = lockOwner(*guest, adapter);
    QCOMPARE(holderLock.isEmpty(), kind != QStringLiteral("qt"));
    const std::size_t from = farEnd(*guest, adapter).received().size();
    const WallClock::time_point before = WallClock::now();
    GuestPanel panel(*guest, device(adapter));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.startUp().boxes,
             QStringList{QStringLiteral("Unable to open com port (win error code: 16)")});
    QCOMPARE(lockOwner(*guest, adapter), holderLock);
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
    QCOMPARE(lockOwner(*guest, adapter), holderLock);
    QCOMPARE(farEnd(*guest, adapter).bytes(from), QByteArray());  // nothing was sent
    // A lock file refuses before the device is opened, so the holder's modem lines are left alone.
    // Exclusive mode is seen only once open() has run, which raises DTR and RTS again on the FTDI
    // adapter (the 8250 driver writes them only when they change).
    const std::vector<ModemLines> touched = modemChanges(adapter, guest->trace(before));
    for (const ModemLines& lines : touched)
      qInfo("the refused panel's open set DTR %d, RTS %d", lines.dtr, lines.rts);
    if (kind == QStringLiteral("qt")) QCOMPARE(touched.size(), std::size_t(0));
    holder.release();
    QCOMPARE(lockOwner(*guest, adapter), QString());
  }

  // A lock file whose process is gone is replaced by the panel's own, which goes at the end.
  void staleLock_data() { adapterRows(); }
  void staleLock() {
    QFETCH(Adapter, adapter);
    Guest* guest = theGuest();
    QVERIFY2(guest, qPrintable(m_guest->failure()));
    // A PID above the guest's pid_max names no process.
    QVERIFY(
        guest->run(QStringLiteral("printf '%10d\\n' 4194304 >%1").arg(lockFile(adapter))).status ==
        0);
    GuestPanel panel(*guest, device(adapter));
    QVERIFY2(panel.started(), qPrintable(panel.errors()));
    QCOMPARE(panel.startUp().boxes, QStringList());
    QCOMPARE(lockOwner(*guest, adapter), panel.pid());
    QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
    QCOMPARE(panel.exit(), std::optional<int>(0));
    QCOMPARE(lockOwner(*guest, adapter), QString());
  }
};

void TestDriver::lineSettingRows(Adapter adapter) {
  // choices in the dialog, the device's line afterwards (empty: left as it was), a box expected
  QTest::addColumn<QStringList>("choices");
  QTest::addColumn<QString>("line");
  QTest::addColumn<bool>("refused");
  const auto row = [](const char* name, const QStringList& choices, const char* line,
                      bool refused = false) {
    QTest::newRow(name) << choices << QString::fromLatin1(line) << refused;
  };
  row("start-up", {}, "9600 8N1");
  row("1200 baud", {"BaudRateCombo=1200"}, "1200 8N1");
  row("19200 baud", {"BaudRateCombo=19200"}, "19200 8N1");
  row("57600 baud", {"BaudRateCombo=57600"}, "57600 8N1");
  row("115200 baud", {"BaudRateCombo=115200"}, "115200 8N1");
  row("7 data bits, even", {"DataBitsCombo=7", "ParityCombo=Even"}, "9600 7E1");
  row("8 data bits, odd, 2 stop bits", {"ParityCombo=Odd", "StopBitsCombo=2"}, "9600 8O2");
  row("mark", {"ParityCombo=Mark"}, "9600 8M1");
  row("space", {"ParityCombo=Space"}, "9600 8S1");
  if (adapter == Adapter::Uart) {
    // The FTDI chip has 7 and 8 data bits only.
    row("5 data bits, 1.5 stop bits", {"DataBitsCombo=5", "StopBitsCombo=1.5"}, "9600 5N1.5");
    row("6 data bits, odd", {"DataBitsCombo=6", "ParityCombo=Odd"}, "9600 6O1");
  }
  row("refused: 1.5 stop bits with 8 data bits", {"BaudRateCombo=19200", "StopBitsCombo=1.5"}, "",
      true);
}

void TestDriver::checkLineSetting(Adapter adapter) {
  QFETCH(QStringList, choices);
  QFETCH(QString, line);
  QFETCH(bool, refused);
  Guest* guest = theGuest();
  QVERIFY2(guest, qPrintable(m_guest->failure()));
  const WallClock::time_point before = WallClock::now();
  GuestPanel panel(*guest, device(adapter));
  QVERIFY2(panel.started(), qPrintable(panel.errors()));
  const PanelAnswer start = panel.perform(QStringLiteral("click KKl1"));  // the line is in use
  QVERIFY(start.done);
  const QString atStart = settingAt(lineSettings(adapter, guest->trace(before)), start.answered);
  QCOMPARE(atStart, QStringLiteral("9600 8N1"));
  if (!choices.isEmpty()) {
    const PanelAnswer change = panel.perform(QStringLiteral("settings ") + choices.join(' '));
    QVERIFY(change.done);
    QCOMPARE(change.boxes.size(), refused ? 1 : 0);
    const std::vector<LineSetting> settings = lineSettings(adapter, guest->trace(before));
    const QString after = settingAt(settings, change.answered);
    QVERIFY2(sameLine(after, refused ? atStart : line), qPrintable(after));
    if (refused) {
      for (const LineSetting& setting : settings)
        if (setting.when > start.answered)
          QVERIFY2(setting.text == atStart, qPrintable(setting.text));
    }
  }
  QVERIFY(panel.perform(QStringLiteral("click Koniec")).done);
  QCOMPARE(panel.exit(), std::optional<int>(0));
}

QTEST_GUILESS_MAIN(TestDriver)
#include "tst_driver.moc"
