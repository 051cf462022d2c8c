/*
 * Runs the modal port-setup dialog against pseudo-terminals and checks what it shows, what OK
 * applies to the port and its device, and that Cancel and the close box apply nothing. Before a
 * test, init creates two pseudo-terminals and maps COM1 and COM2 to them through KAMERA_PORTS,
 * with COM3 mapped to a missing path. A test typically sets up a TComPort and hands it to edit
 * with a callback that works the dialog's lists and buttons. It then compares the returned
 * DialogRun, the port's own settings, and the device as seen through its far end, its lock and the
 * process's descriptors.
 */
#include "ComPort.h"
#include "ComSetup.h"
#include "EComPort.h"
#include "MissingPath.h"
#include "ModalCatcher.h"
#include "PtyPair.h"
#include "Ser2net.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// A list's object name and the text to pick in it.
using Choices = QList<QPair<QString, QString>>;
using PortSetup = std::function<void(TComPort&)>;

// The order counts: shown() returns the texts in this order, so tests read the port at index 0 and
// the flow control at index 5. mid(1) gives the line-setting lists, and look() expects the same
// order from top to bottom.
const QStringList ListNames{"PortCombo",     "BaudRateCombo", "DataBitsCombo",
                            "StopBitsCombo", "ParityCombo",   "FlowControlCombo"};
// The texts expected, in ListNames order, for a TComPort whose settings have not been touched.
const QStringList StoredSettingsShown{"COM1", "9600", "8", "1", "None", "None"};
// COM3 is mapped to this path, so the tests that choose COM3 expect OpenFailedError.
const QString Missing = missingPath(QStringLiteral("kamera-tty"));

// A list with no current choice gives an empty string, which is how an unlisted port appears. The
// lists must exist, as the lookup result is used unchecked.
QStringList shown(const TComSetupFrm& dialog) {
  QStringList shown;
  for (const QString& name : ListNames) shown << dialog.findChild<QComboBox*>(name)->currentText();
  return shown;
}

// Makes the choices in the order given, because choosing a port can change the line-setting lists.
// It stops at the first list or text it can't find, leaving the earlier choices made. Callers that
// then skip OK leave the dialog open, and the run reports this as leftOpen.
bool chooseIn(TComSetupFrm& dialog, const Choices& choices) {
  for (const auto& [name, text] : choices) {
    auto* list = dialog.findChild<QComboBox*>(name);
    const int index = list ? list->findText(text) : -1;
    if (index < 0) return false;
    // From code this emits currentIndexChanged, if the index differs, but not activated, which Qt
    // keeps for choices made by the user.
    list->setCurrentIndex(index);
  }
  return true;
}

// click() does nothing on a disabled button, so a run with OK disabled would end with leftOpen
// set.
void clickOk(TComSetupFrm& dialog) { dialog.findChild<QPushButton*>("OKButton")->click(); }
void clickCancel(TComSetupFrm& dialog) { dialog.findChild<QPushButton*>("CancelButton")->click(); }

// What edit() observed in one run. If no dialog came up, shownAtOpening stays empty; reading it
// with value(i) then gives an empty string, where an index would be out of range.
struct DialogRun {
  bool shown = false;
  // Set only if the dialog came up and its object was gone once editComPort had returned or
  // thrown.
  bool destroyed = false;
  bool leftOpen = false;  // act did not close it, so the run cancelled it
  QStringList shownAtOpening;
  // Empty when editComPort returned normally.
  std::optional<EComPort> failure;
};

// Runs editComPort as the panel does and, once the modal dialog is up, hands it to act.
DialogRun edit(TComPort& port, const SerialPorts& ports,
               const std::function<void(TComSetupFrm&)>& act) {
  DialogRun run;
  // Turns null by itself when the dialog is deleted, which lets the run see the destruction
  // without owning the dialog.
  QPointer<TComSetupFrm> dialog;
  // The call to editComPort blocks while the dialog is up, so the callback has to be in place
  // beforehand and does its work from inside that call.
  const ModalCatcher catcher([&](QWidget* modal) {
    dialog = qobject_cast<TComSetupFrm*>(modal);
    if (!dialog) return;
    run.shown = true;
    // Read before act runs, so it holds the port's settings as presented and not the test's
    // choices.
    run.shownAtOpening = shown(*dialog);
    if (act) act(*dialog);
    // The pointer is tested again because act may have closed the dialog and so caused its
    // deletion. A dialog that is closed but still exists is hidden, and does not count as left
    // open.
    run.leftOpen = dialog && dialog->isVisible();  // the catcher cancels it
  });
  try {
    editComPort(port, nullptr, ports);
  } catch (const EComPort& e) {
    // Other exception types pass through to the test.
    run.failure = e;
  }
  // Evaluated after the try block, so that on a failure the stack has been unwound and a dialog
  // held there would already be gone.
  run.destroyed = run.shown && dialog.isNull();
  return run;
}

// The descriptors of this process open on a device.
QList<int> descriptorsOn(const QString& device) {
  // The entries of /proc/self/fd are links named by descriptor number, so a matching name converts
  // straight to the descriptor.
  QList<int> fds;
  const QDir dir(QStringLiteral("/proc/self/fd"));
  // QDir::System is needed because Qt counts device files as system entries; with Files alone the
  // links to terminals would be left out.
  for (const QString& entry : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    // The comparison is by exact text, so device has to be the path the kernel reports for the
    // open file, not another link to it.
    if (QFile::symLinkTarget(dir.filePath(entry)) == device) fds << entry.toInt();
  }
  return fds;
}

// Whether an open file description of the port holds the device's exclusive lock.
bool held(const QString& device) {
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal, and O_NONBLOCK
  // keeps the open from waiting for a carrier.
  const int fd =
      ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A terminal put in exclusive mode refuses a further open with EBUSY, so that counts as held.
  // Another open error counts as not held.
  if (fd < 0) return errno == EBUSY;
  // An flock lock belongs to the open file description, not to the process. This second opening
  // therefore collides with the port's lock although both are in one process. If the probe gets
  // the lock itself, closing fd releases it.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Gives -1 for a speed outside the four that the tests use. As t starts zeroed, a failed tcgetattr
// also ends there, since zero is B0.
int speedOf(const PtyPair& pty) {
  termios t{};
  tcgetattr(pty.farEnd(), &t);  // the far end reports the device side's settings
  switch (cfgetospeed(&t)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    default: return -1;
  }
}

// The member pointer picks the flag word to read: &termios::c_cflag for CRTSCTS, &termios::c_iflag
// for IXON and IXOFF.
tcflag_t flags(const PtyPair& pty, tcflag_t termios::*field) {
  termios t{};
  tcgetattr(pty.farEnd(), &t);
  return t.*field;
}

// Start and expected values both come from here and so carry the same extra settings. Comparing
// the whole struct after OK then also proves that the dialog kept those extras.
FlowControlSettings flow(RtsControl rts, bool cts, bool xonIn, bool xonOut) {
  FlowControlSettings flow;
  flow.ControlRTS = rts;
  flow.OutCTSFlow = cts;
  flow.XonXoffIn = xonIn;
  flow.XonXoffOut = xonOut;
  // Settings outside the list's four, which it must leave alone.
  flow.ControlDTR = DtrControl::dtrEnable;
  flow.TxContinueOnXoff = true;
  flow.xonChar = 'Q';
  return flow;
}

}  // namespace

// QtTest needs these types registered before they can be table columns. The macro has to stand at
// global scope, so it can't move into the namespace above.
Q_DECLARE_METATYPE(Choices)
Q_DECLARE_METATYPE(PortSetup)
Q_DECLARE_METATYPE(FlowControlSettings)

class TestComSetup : public QObject {
  Q_OBJECT

  std::unique_ptr<PtyPair> m_a;  // COM1
  // Besides serving as COM2, it is the device behind the raw TCP server and behind the long port
  // name.
  std::unique_ptr<PtyPair> m_b;  // COM2
  QList<int> m_baseA;            // the pairs' own descriptors on the device side
  QList<int> m_baseB;
  QTemporaryDir m_root;
  std::unique_ptr<SerialPorts> m_ports;  // a system without serial hardware: the mapped names

  // The PtyPair may hold the device open too, so the descriptors recorded in init are taken out.
  // With 5 and 9 open on the device and 5 in base, the result is 9, the port's own.
  QList<int> portDescriptors(const PtyPair& pty, const QList<int>& base) const {
    QList<int> fds = descriptorsOn(pty.devicePath());
    for (int fd : base) fds.removeOne(fd);
    return fds;
  }
  // Gives null for "", which stands for a closed port; applyOnOK then skips its speed and write
  // checks.
  const PtyPair* ptyNamed(const QString& which) const {
    return which == u"a" ? m_a.get() : which == u"b" ? m_b.get() : nullptr;
  }

private slots:
  // The sys/class/tty directory is made but left empty, so that the names in KAMERA_PORTS are the
  // whole port list.
  void initTestCase() {
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("sys/class/tty")));
    // Built once, before init sets KAMERA_PORTS. The tests therefore rely on the variable being
    // read when the ports are asked for, not at construction.
    m_ports = std::make_unique<SerialPorts>(m_root.filePath(QStringLiteral("sys")),
                                            m_root.filePath(QStringLiteral("dev")));
  }

  void init() {
    m_a = std::make_unique<PtyPair>();
    m_b = std::make_unique<PtyPair>();
    // Must be recorded before a test opens its port, or portDescriptors would subtract the port's
    // descriptors as well.
    m_baseA = descriptorsOn(m_a->devicePath());
    m_baseB = descriptorsOn(m_b->devicePath());
    // COM2 stands before COM1 on purpose for the choices test, which expects the names sorted.
    qputenv("KAMERA_PORTS", QStringLiteral("COM2=%1;COM1=%2;COM3=%3")
                                .arg(m_b->devicePath(), m_a->devicePath(), Missing)
                                .toLocal8Bit());
  }

  // QtTest runs this after a failed test too, so a mapping replaced by one test does not reach the
  // next.
  void cleanup() {
    m_a.reset();
    m_b.reset();
    qunsetenv("KAMERA_PORTS");
  }

  void look() {
    TComPort port;
    // Built directly with a one-name list, without editComPort, so it can be shown non-modally and
    // examined at leisure.
    TComSetupFrm dialog(port, {QStringLiteral("COM1")});
    dialog.show();
    // The frame's geometry is known only once the window is on the screen, and the centring check
    // below uses it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Setup"));
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral(" Settings "));

    const QStringList labels{"Port",      "Baud rate", "Data bits",
                             "Stop bits", "Parity",    "Flow control"};
    // Starts at -1 so that a first list at y = 0 still passes. After the loop it holds the lowest
    // list's top, which OK has to be below.
    int lastTop = -1;
    for (int i = 0; i < ListNames.size(); ++i) {
      auto* list = dialog.findChild<QComboBox*>(ListNames[i]);
      QVERIFY(list);
      QVERIFY2(!list->isEditable(), qPrintable(ListNames[i]));
      QVERIFY2(list->y() > lastTop, "the lists stand one under another");
      lastTop = list->y();
      const auto all = dialog.findChildren<QLabel*>();
      // Searching by buddy checks that the label is tied to its list, not merely that the text
      // appears somewhere.
      const auto label =
          std::find_if(all.begin(), all.end(), [&](QLabel* l) { return l->buddy() == list; });
      QVERIFY(label != all.end());
      QCOMPARE((*label)->text(), labels[i]);
    }

    auto* ok = dialog.findChild<QPushButton*>("OKButton");
    auto* cancel = dialog.findChild<QPushButton*>("CancelButton");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(ok->isDefault());
    QVERIFY(ok->y() > lastTop);

    // A fixed dialog frame, centred on the screen.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.size(), dialog.minimumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // QRect::center() rounds to whole pixels, so a centred frame can be one pixel off.
    const QPoint offCentre =
        dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
  }

  void choices_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("Port: the system's ports, sorted")
        << "PortCombo" << QStringList{"COM1", "COM2", "COM3"};
    QTest::newRow("Baud rate") << "BaudRateCombo"
                               << QStringList{"Custom", "110",    "300",    "600",
                                              "1200",   "2400",   "4800",   "9600",
                                              "14400",  "19200",  "38400",  "56000",
                                              "57600",  "115200", "128000", "256000"};
    QTest::newRow("Data bits") << "DataBitsCombo" << QStringList{"5", "6", "7", "8"};
    QTest::newRow("Stop bits") << "StopBitsCombo" << QStringList{"1", "1.5", "2"};
    QTest::newRow("Parity") << "ParityCombo" << QStringList{"None", "Odd", "Even", "Mark", "Space"};
    QTest::newRow("Flow control") << "FlowControlCombo"
                                  << QStringList{"Hardware", "Software", "None", "Custom"};
  }
  void choices() {
    QFETCH(QString, list);
    QFETCH(QStringList, choices);
    TComPort port;
    QStringList got;
    const DialogRun run = edit(port, *m_ports, [&](TComSetupFrm& d) {
      auto* combo = d.findChild<QComboBox*>(list);
      // The texts are copied out inside the callback because the dialog no longer exists once edit
      // returns.
      for (int i = 0; i < combo->count(); ++i) got << combo->itemText(i);
      clickCancel(d);
    });
    QVERIFY(run.shown);
    QCOMPARE(got, choices);
  }

  void shownAtOpening_data() {
    QTest::addColumn<PortSetup>("setup");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("the stored settings") << PortSetup{} << StoredSettingsShown;
    QTest::newRow("other settings") << PortSetup([](TComPort& p) {
      p.SetPort(QStringLiteral("COM2"));
      p.SetBaudRate(BaudRateSetting::br19200);
      p.SetDataBits(DataBitsSetting::dbSeven);
      p.SetStopBits(StopBitsSetting::sbTwoStopBits);
      p.SetParity({ParityBitsSetting::prEven});
    }) << QStringList{"COM2", "19200", "7", "2", "Even", "None"};
    // These settings are merely stored and shown; the port stays closed, so no device has to
    // accept them.
    QTest::newRow("the custom rate, 1.5 stop bits, mark parity") << PortSetup([](TComPort& p) {
      p.SetBaudRate(BaudRateSetting::brCustom);
      p.SetDataBits(DataBitsSetting::dbFive);
      p.SetStopBits(StopBitsSetting::sbOne5StopBits);
      p.SetParity({ParityBitsSetting::prMark});
    }) << QStringList{"COM1", "Custom", "5", "1.5", "Mark", "None"};
    QTest::newRow("a port the system does not list shows no choice")
        << PortSetup([](TComPort& p) { p.SetPort(QStringLiteral("/dev/kamera-missing")); })
        << QStringList{"", "9600", "8", "1", "None", "None"};
  }
  void shownAtOpening() {
    QFETCH(PortSetup, setup);
    QFETCH(QStringList, shown);
    TComPort port;
    // Calling an empty std::function throws, so the rows with PortSetup{} skip it and keep the
    // port as constructed.
    if (setup) setup(port);
    const DialogRun run = edit(port, *m_ports, clickCancel);
    QCOMPARE(run.shownAtOpening, shown);
    // Showing and cancelling the dialog must not open a closed port.
    QVERIFY(!port.Connected());
  }

  // Port names do not depend on case: a port mapped under another case is the port, shown as its
  // choice, and OK without a change does not reopen it.
  void portNameCase_data() {
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QString>("name");
    QTest::newRow("mapped in lower case") << "com1"
                                          << "COM1";
    QTest::newRow("port named in lower case") << "COM1"
                                              << "com1";
  }
  void portNameCase() {
    QFETCH(QString, mapped);
    QFETCH(QString, name);
    // Replaces the mapping from init, leaving a single port under the name being tested.
    qputenv("KAMERA_PORTS", (mapped + u'=' + m_a->devicePath()).toLocal8Bit());
    TComPort port;
    port.SetPort(name);
    port.open();
    const QList<int> before = portDescriptors(*m_a, m_baseA);
    // The owner set here is stored with the open file, not with the descriptor number. A closed
    // and reopened device could get the same number back, but its owner would be 0, so F_GETOWN
    // below tells the two apart.
    for (int fd : before) QCOMPARE(fcntl(fd, F_SETOWN, getpid()), 0);
    const DialogRun run = edit(port, *m_ports, clickOk);
    QVERIFY(!run.failure);
    // The list shows the name as mapped while the port keeps the name it was given: with "com1"
    // mapped and "COM1" set, the list shows com1 and Port() stays COM1.
    QCOMPARE(run.shownAtOpening.value(0), mapped);
    QCOMPARE(port.Port(), name);
    QVERIFY(port.Connected());
    QCOMPARE(portDescriptors(*m_a, m_baseA), before);
    for (int fd : before) QCOMPARE(fcntl(fd, F_GETOWN), getpid());
  }

  // Each row opens the port (stored settings but for the flow control) on COM1 first.
  void flowControl_data() {
    QTest::addColumn<FlowControlSettings>("start");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<FlowControlSettings>("result");
    using R = RtsControl;
    // The three states with a name of their own in the list. Other mixes of the four settings show
    // as Custom, as the later rows expect.
    const auto none = flow(R::rtsDisable, false, false, false);
    const auto hardware = flow(R::rtsHandshake, true, false, false);
    const auto software = flow(R::rtsDisable, false, true, true);
    QTest::newRow("None shown; Hardware chosen") << none << "None"
                                                 << "Hardware" << hardware;
    QTest::newRow("Hardware shown; Software chosen") << hardware << "Hardware"
                                                     << "Software" << software;
    QTest::newRow("Software shown; None chosen") << software << "Software"
                                                 << "None" << none;
    // Choosing Custom has to leave the four settings as they were, so start and result are equal
    // here.
    QTest::newRow("RTS on: Custom shown; Custom sets nothing")
        << flow(R::rtsEnable, false, false, false) << "Custom"
        << "Custom" << flow(R::rtsEnable, false, false, false);
    QTest::newRow("RTS handshake without CTS: Custom; Hardware chosen")
        << flow(R::rtsHandshake, false, false, false) << "Custom"
        << "Hardware" << hardware;
    QTest::newRow("XON/XOFF one way only: Custom; None chosen")
        << flow(R::rtsDisable, false, false, true) << "Custom"
        << "None" << none;
    QTest::newRow("Hardware plus XON/XOFF: Custom; Custom sets nothing")
        << flow(R::rtsHandshake, true, true, true) << "Custom"
        << "Custom" << flow(R::rtsHandshake, true, true, true);
  }
  void flowControl() {
    QFETCH(FlowControlSettings, start);
    QFETCH(QString, shown);
    QFETCH(QString, choose);
    QFETCH(FlowControlSettings, result);
    TComPort port;
    port.SetFlowControl(start);
    port.open();
    const DialogRun run = edit(port, *m_ports, [&](TComSetupFrm& d) {
      // If the choice can't be made, OK is not clicked and the leftOpen check below fails the row.
      if (chooseIn(d, {{"FlowControlCombo", choose}})) clickOk(d);
    });
    QCOMPARE(run.shownAtOpening.value(5), shown);
    QVERIFY(!run.leftOpen);
    QVERIFY(!run.failure);
    QCOMPARE(port.FlowControl(), result);
    // And the device has it.
    const bool rtscts = result.OutCTSFlow || result.ControlRTS == RtsControl::rtsHandshake;
    // CRTSCTS is one bit for both directions, so either the CTS or the RTS handshake setting is
    // enough to expect it.
    QCOMPARE((flags(*m_a, &termios::c_cflag) & CRTSCTS) != 0, rtscts);
    // IXON makes the terminal stop sending when it receives XOFF, so it belongs to output. IXOFF
    // makes it send XOFF when its input fills up, so it belongs to input.
    QCOMPARE((flags(*m_a, &termios::c_iflag) & IXON) != 0, result.XonXoffOut);
    QCOMPARE((flags(*m_a, &termios::c_iflag) & IXOFF) != 0, result.XonXoffIn);
  }

  // The flow-control settings outside the list's four do not change what it shows.
  void flowControlShownIgnoresOthers() {
    TComPort port;
    // The list's four settings keep their defaults, which show as None, while three others are
    // changed.
    FlowControlSettings flow;
    flow.ControlDTR = DtrControl::dtrHandshake;
    flow.OutDSRFlow = true;
    flow.DSRSensitivity = true;
    port.SetFlowControl(flow);
    const DialogRun run = edit(port, *m_ports, clickCancel);
    QCOMPARE(run.shownAtOpening.value(5), QStringLiteral("None"));
    QCOMPARE(port.FlowControl(), flow);
  }

  // A row gives the port's state before, the choices made and the state expected after OK. The
  // speed is read from the device, shownNext from a second dialog, so a row can expect the port's
  // stored values and the device's to differ.
  void applyOnOK_data() {
    QTest::addColumn<bool>("open");        // the port is open on COM1 before
    QTest::addColumn<PortSetup>("setup");  // before it is opened
    QTest::addColumn<Choices>("choices");
    QTest::addColumn<int>("failure");  // the EComPort code, 0 for none
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("device");    // "a" (COM1), "b" (COM2), "" for closed
    QTest::addColumn<bool>("sameOpening");  // the port's open file on a is the one from before
    QTest::addColumn<int>("speed");         // on the device afterwards
    QTest::addColumn<QStringList>("shownNext");

    QTest::newRow("no change: stays open, not reopened")
        << true << PortSetup{} << Choices{} << 0 << "COM1"
        << "a" << true << 9600 << StoredSettingsShown;
    QTest::newRow("another speed reaches the open device")
        << true << PortSetup{} << Choices{{"BaudRateCombo", "19200"}} << 0 << "COM1"
        << "a" << true << 19200 << QStringList{"COM1", "19200", "8", "1", "None", "None"};
    // Starts from 19200 so that the drop to 9600, the untouched custom rate, is visible on the
    // device.
    QTest::newRow("Custom gives 9600")
        << true << PortSetup([](TComPort& p) { p.SetBaudRate(BaudRateSetting::br19200); })
        << Choices{{"BaudRateCombo", "Custom"}} << 0 << "COM1"
        << "a" << true << 9600 << QStringList{"COM1", "Custom", "8", "1", "None", "None"};
    QTest::newRow("switch to another port")
        << true << PortSetup{} << Choices{{"PortCombo", "COM2"}} << 0 << "COM2"
        << "b" << false << 9600 << QStringList{"COM2", "9600", "8", "1", "None", "None"};
    QTest::newRow("switch port with new line settings")
        << true << PortSetup{}
        << Choices{{"PortCombo", "COM2"}, {"BaudRateCombo", "57600"}, {"StopBitsCombo", "2"}} << 0
        << "COM2"
        << "b" << false << 57600 << QStringList{"COM2", "57600", "8", "2", "None", "None"};
    QTest::newRow("line settings chosen before the port stay chosen")
        << true << PortSetup{} << Choices{{"BaudRateCombo", "57600"}, {"PortCombo", "COM2"}} << 0
        << "COM2"
        << "b" << false << 57600 << QStringList{"COM2", "57600", "8", "1", "None", "None"};
    // With the port open, the failed switch is expected to end the update before the speed is
    // applied, so the next dialog shows 9600 and not 19200.
    QTest::newRow("the new port cannot be opened: closed, later choices not applied")
        << true << PortSetup{} << Choices{{"PortCombo", "COM3"}, {"BaudRateCombo", "19200"}}
        << OpenFailedError << "COM3"
        << "" << false << 0 << QStringList{"COM3", "9600", "8", "1", "None", "None"};
    // 1.5 stop bits do not go with 8 data bits. The device must stay at 9600 although 19200 was
    // chosen, while the port remembers both refused values.
    QTest::newRow("a refused combination: open as before, the values kept")
        << true << PortSetup{} << Choices{{"BaudRateCombo", "19200"}, {"StopBitsCombo", "1.5"}}
        << SetStateFailedError << "COM1"
        << "a" << true << 9600 << QStringList{"COM1", "19200", "8", "1.5", "None", "None"};
    // sameOpening is false because there was no earlier opening to compare with.
    QTest::newRow("closed port: OK opens it") << false << PortSetup{} << Choices{} << 0 << "COM1"
                                              << "a" << false << 9600 << StoredSettingsShown;
    QTest::newRow("closed port: opens the chosen port with the chosen settings")
        << false << PortSetup{} << Choices{{"PortCombo", "COM2"}, {"BaudRateCombo", "38400"}} << 0
        << "COM2"
        << "b" << false << 38400 << QStringList{"COM2", "38400", "8", "1", "None", "None"};
    // Unlike the open-port row with COM3, the 7 data bits are kept: on a closed port the choices
    // are stored before the opening is tried.
    QTest::newRow("closed port: the chosen port cannot be opened, the choices kept")
        << false << PortSetup{} << Choices{{"PortCombo", "COM3"}, {"DataBitsCombo", "7"}}
        << OpenFailedError << "COM3"
        << "" << false << 0 << QStringList{"COM3", "9600", "7", "1", "None", "None"};
    QTest::newRow("closed port: a refused combination leaves it closed")
        << false << PortSetup{} << Choices{{"StopBitsCombo", "1.5"}} << SetStateFailedError
        << "COM1"
        << "" << false << 0 << QStringList{"COM1", "9600", "8", "1.5", "None", "None"};
    // The port list shows no choice here, and OK must not take that as a new, empty port name.
    QTest::newRow("closed port with an unlisted name keeps the name")
        << false << PortSetup([](TComPort& p) { p.SetPort(QStringLiteral("/dev/kamera-missing")); })
        << Choices{{"BaudRateCombo", "19200"}} << OpenFailedError << "/dev/kamera-missing"
        << "" << false << 0 << QStringList{"", "19200", "8", "1", "None", "None"};
  }
  void applyOnOK() {
    QFETCH(bool, open);
    QFETCH(PortSetup, setup);
    QFETCH(Choices, choices);
    QFETCH(int, failure);
    QFETCH(QString, port);
    QFETCH(QString, device);
    QFETCH(bool, sameOpening);
    QFETCH(int, speed);
    QFETCH(QStringList, shownNext);

    TComPort com;
    if (setup) setup(com);
    QList<int> before;
    if (open) {
      com.open();
      before = portDescriptors(*m_a, m_baseA);
      // Without this, an empty list would let the comparisons of the marked descriptors pass
      // without testing anything.
      QVERIFY(!before.isEmpty());
      for (int fd : before)
        QCOMPARE(fcntl(fd, F_SETOWN, getpid()), 0);  // marks this open file of the device
    }

    const DialogRun run = edit(com, *m_ports, [&](TComSetupFrm& d) {
      if (chooseIn(d, choices)) clickOk(d);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QVERIFY2(run.destroyed, "the dialog is gone, also when applying failed");
    QCOMPARE(run.failure ? run.failure->code() : 0, failure);
    if (run.failure) {
      QVERIFY(run.failure->winCode() != 0);
      QCOMPARE(QString::fromUtf8(run.failure->what()),
               QStringLiteral("%1 (win error code: %2)")
                   .arg(QString::fromLatin1(comErrorText(failure)))
                   .arg(run.failure->winCode()));
    }
    QCOMPARE(com.Port(), port);
    QCOMPARE(com.Connected(), !device.isEmpty());
    // Both locks are checked, so a switch that left the old device locked would fail, as would a
    // device still locked after a failed opening.
    QCOMPARE(held(m_a->devicePath()), device == u"a");
    QCOMPARE(held(m_b->devicePath()), device == u"b");
    if (sameOpening) {
      const QList<int> now = portDescriptors(*m_a, m_baseA);
      // Equal numbers alone don't prove that nothing was reopened, as the system reuses freed
      // descriptors; the owner mark settles it.
      QCOMPARE(now, before);
      for (int fd : now) QCOMPARE(fcntl(fd, F_GETOWN), getpid());
    }
    // The dialog sends nothing; the port still sends what the panel writes.
    QCOMPARE(m_a->readAll(), QByteArray());
    QCOMPARE(m_b->readAll(), QByteArray());
    if (const PtyPair* pty = ptyNamed(device)) {
      QCOMPARE(speedOf(*pty), speed);
      // The length is given because the data begins with a zero byte: built from the pointer
      // alone, the string would be empty.
      const std::string frame("\x00\x00\xFF\x00\x00\x00\x00\xFF", 8);
      QCOMPARE(com.writeStr(frame), 8);
      QCOMPARE(const_cast<PtyPair*>(pty)->read(8), QByteArray(frame.data(), 8));
    }

    // Cancel keeps this second run free of effects; it just reads back what the port has stored.
    const DialogRun next = edit(com, *m_ports, clickCancel);
    QCOMPARE(next.shownAtOpening, shownNext);

    // The update has ended, also after a failure: a setting reaches the open device at once.
    com.SetStopBits(StopBitsSetting::sbOneStopBit);
    com.SetDataBits(DataBitsSetting::dbEight);  // a pseudo-terminal takes 8 data bits only
    // Rows that ended closed may hold COM3 or an unlisted name, so the port goes back to COM1,
    // which can be opened.
    if (!com.Connected()) {
      com.SetPort(QStringLiteral("COM1"));
      com.open();
    }
    // Picks a rate other than the row's expected speed, so that the change can be seen: 19200
    // after a row that ended at 38400, otherwise 38400.
    com.SetBaudRate(speed == 38400 ? BaudRateSetting::br19200 : BaudRateSetting::br38400);
    QCOMPARE(speedOf(com.Port() == u"COM2" ? *m_b : *m_a), speed == 38400 ? 19200 : 38400);
  }

  // A raw TCP port's line settings are the server's: while it is the port chosen, the lists of
  // line settings show no choice and take none, and OK switches to it without applying any.
  void rawPortLineSetByServer() {
    // A missing server program fails the test instead of skipping it, so the gap can't go
    // unnoticed.
    if (const QString missing = Ser2net::unavailable(); !missing.isEmpty())
      QFAIL(qPrintable(missing));
    Ser2net server(m_b->devicePath(), Ser2net::Mode::Raw);
    // Appended to the mapping from init, so COM1 stays available for switching back and forth.
    qputenv("KAMERA_PORTS", qgetenv("KAMERA_PORTS") + ";NET=" + server.url().toLatin1());
    TComPort com;
    com.open();
    com.SetBaudRate(BaudRateSetting::br19200);
    const QStringList lineLists = ListNames.mid(1);
    const DialogRun run = edit(com, *m_ports, [&](TComSetupFrm& d) {
      // Reports a disabled list as "disabled" in place of its text, so one comparison covers both
      // the state and the choice.
      const auto lists = [&] {
        QStringList state;
        for (const QString& name : lineLists) {
          const auto* list = d.findChild<QComboBox*>(name);
          state << (list->isEnabled() ? list->currentText() : QStringLiteral("disabled"));
        }
        return state;
      };
      // Inside a lambda, QVERIFY returns from the lambda alone. The failure is still recorded, the
      // dialog stays open and the catcher cancels it.
      QVERIFY(chooseIn(d, {{"PortCombo", "NET"}}));
      QCOMPARE(lists(), QStringList(5, QStringLiteral("disabled")));
      QVERIFY(d.findChild<QComboBox*>("BaudRateCombo")->currentText().isEmpty());
      QVERIFY(d.findChild<QComboBox*>("ParityCombo")->toolTip().contains("tcp://"));
      // Going back to a port with line settings of its own has to bring the earlier choices back,
      // including the 19200 set on the port.
      QVERIFY(chooseIn(d, {{"PortCombo", "COM1"}}));
      QCOMPARE(lists(), (QStringList{"19200", "8", "1", "None", "None"}));
      // The speed is chosen while COM1 is selected and the lists are enabled, then the port
      // changes to NET. OK must drop that choice, which is why BaudRate() is expected to be 19200
      // and not 57600.
      QVERIFY(chooseIn(d, {{"BaudRateCombo", "57600"}, {"PortCombo", "NET"}}));
      clickOk(d);
    });
    QVERIFY(!run.failure);
    QCOMPARE(com.Port(), QStringLiteral("NET"));
    QVERIFY(com.Connected());
    QCOMPARE(com.BaudRate(), BaudRateSetting::br19200);
    const std::string frame("\x00\xFF\xFF\xFF\x00\x00\x00\x00", 8);
    QCOMPARE(com.writeStr(frame), 8);
    // The bytes pass through the TCP server to the pseudo-terminal, which shows that NET is really
    // connected and not just named.
    QCOMPARE(m_b->read(8), QByteArray(frame.data(), 8));
    QCOMPARE(edit(com, *m_ports, clickCancel).shownAtOpening,
             (QStringList{"NET", "", "", "", "", ""}));
  }

  void cancelAppliesNothing_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel, port open") << true << false;
    QTest::newRow("close box, port open") << true << true;
    QTest::newRow("Cancel, port closed") << false << false;
    QTest::newRow("close box, port closed") << false << true;
  }
  // Changes all six lists before leaving, so a setting applied by mistake would differ from the
  // stored ones compared below.
  void cancelAppliesNothing() {
    QFETCH(bool, open);
    QFETCH(bool, closeBox);
    TComPort port;
    if (open) port.open();
    const QList<int> before = portDescriptors(*m_a, m_baseA);
    for (int fd : before) fcntl(fd, F_SETOWN, getpid());
    const DialogRun run = edit(port, *m_ports, [&](TComSetupFrm& d) {
      QVERIFY(chooseIn(d, {{"PortCombo", "COM2"},
                           {"BaudRateCombo", "19200"},
                           {"DataBitsCombo", "7"},
                           {"StopBitsCombo", "2"},
                           {"ParityCombo", "Odd"},
                           {"FlowControlCombo", "Hardware"}}));
      // Two ways out that must have the same effect: the window's close request and the Cancel
      // button.
      if (closeBox)
        d.close();
      else
        clickCancel(d);
    });
    QVERIFY(!run.leftOpen);
    QVERIFY(run.destroyed);
    QVERIFY(!run.failure);
    QCOMPARE(port.Connected(), open);
    QCOMPARE(held(m_a->devicePath()), open);
    QVERIFY(!held(m_b->devicePath()));
    QCOMPARE(portDescriptors(*m_a, m_baseA), before);
    for (int fd : before) QCOMPARE(fcntl(fd, F_GETOWN), getpid());
    // A fresh port supplies the expected values. That works because this test changes no setting
    // itself.
    const TComPort stored;
    QCOMPARE(port.Port(), stored.Port());
    QCOMPARE(port.BaudRate(), stored.BaudRate());
    QCOMPARE(port.DataBits(), stored.DataBits());
    QCOMPARE(port.StopBits(), stored.StopBits());
    QCOMPARE(port.Parity(), stored.Parity());
    QCOMPARE(port.FlowControl(), stored.FlowControl());
    QCOMPARE(m_a->readAll(), QByteArray());
  }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape is bound to nothing") << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter presses OK") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter presses OK") << int(Qt::Key_Enter) << true;
  }
  void keys() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    TComPort port;
    port.open();
    const DialogRun run = edit(port, *m_ports, [&](TComSetupFrm& d) {
      // A changed speed makes the two outcomes distinguishable: 19200 if the key acted as OK, 9600
      // if it did not.
      QVERIFY(chooseIn(d, {{"BaudRateCombo", "19200"}}));
      auto* list = d.findChild<QComboBox*>("BaudRateCombo");
      list->setFocus();
      // The focused list gets the key first and the dialog then gets it directly, so Escape is
      // tried by both routes.
      QTest::keyClick(list, Qt::Key(key));
      QTest::keyClick(&d, Qt::Key(key));
    });
    // For Escape the dialog is still open when act ends and the catcher cancels it, which is why
    // the speed stays at 9600.
    QCOMPARE(run.leftOpen, !closes);
    QCOMPARE(port.BaudRate(), closes ? BaudRateSetting::br19200 : BaudRateSetting::br9600);
    QCOMPARE(speedOf(*m_a), closes ? 19200 : 9600);
  }

  void unreadablePortList() {
    TComPort port;
    port.open();
    // The no-sys directory was not created, so listing the ports fails before a dialog exists. The
    // empty act is fine, as edit tests it before calling.
    const DialogRun run = edit(port, SerialPorts(m_root.filePath(QStringLiteral("no-sys"))), {});
    QVERIFY2(!run.shown, "the dialog does not open");
    QVERIFY(run.failure);
    QCOMPARE(run.failure->code(), RegistryError);
    // On this path winCode carries the errno value of the failed directory access.
    QCOMPARE(run.failure->winCode(), ENOENT);
    QVERIFY(port.Connected());
    QVERIFY(held(m_a->devicePath()));
  }

  // A mapping can give a port any name. However long, the dialog stays on the screen with OK and
  // Cancel on it, the port list keeps a bounded width, and a long name shows shortened in the
  // middle, its start and its end kept; the list still holds the whole name.
  void longPortName_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("3000 characters") << 3000;
    QTest::newRow("just past the list's width") << 40;
  }

  void longPortName() {
    QFETCH(int, length);
    // The start and end take four characters apiece, so length is the total: 40 gives LONG, 32
    // times x, and -end.
    const QString name =
        QStringLiteral("LONG") + QString(length - 8, u'x') + QStringLiteral("-end");
    qputenv("KAMERA_PORTS", QStringLiteral("COM1=%1;%2=%3")
                                .arg(m_a->devicePath(), name, m_b->devicePath())
                                .toLocal8Bit());
    TComPort port;
    // The port is named but not opened; that is enough for the list to select the long name.
    port.SetPort(name);
    const DialogRun run = edit(port, *m_ports, [&](TComSetupFrm& dialog) {
      auto* list = dialog.findChild<QComboBox*>(QStringLiteral("PortCombo"));
      QVERIFY(list->findText(name) >= 0);
      QCOMPARE(list->currentText(), name);
      const QRect area = dialog.screen()->availableGeometry();
      QVERIFY2(area.contains(dialog.frameGeometry()),
               qPrintable(QStringLiteral("%1 wide").arg(dialog.frameGeometry().width())));
      for (const char* button : {"OKButton", "CancelButton"}) {
        auto* b = dialog.findChild<QPushButton*>(button);
        // Button positions are relative to the dialog, so they are mapped to screen coordinates
        // before being compared with the screen's area.
        QVERIFY(area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
      }
      const int average = list->fontMetrics().averageCharWidth();
      // The upper bound scales with the font, so it holds on systems with other default fonts.
      QVERIFY2(list->width() >= 121 && list->width() <= 40 * average,
               qPrintable(QString::number(list->width())));

      // The closed list shows what a list with the shortened name as its only choice shows.
      QComboBox reference;
      // Font and size have to match the real list, or the two pictures would differ for reasons
      // other than the text.
      reference.setFont(list->font());
      reference.resize(list->size());
      QStyleOptionComboBox option;
      option.initFrom(list);
      // Asks the style for the width left for text, without frame and arrow, so the expected
      // shortening follows the style in use.
      const int room =
          list->style()
              ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
              .width();
      const QString shortened = list->fontMetrics().elidedText(name, Qt::ElideMiddle, room);
      QVERIFY(shortened.startsWith(u"LONG") && shortened.endsWith(u"-end"));
      // Confirms that the name was really cut in both rows; otherwise the picture comparison would
      // say nothing about shortening.
      QVERIFY(shortened.size() < name.size());
      reference.addItem(shortened);
      QCOMPARE(list->grab().toImage().convertToFormat(QImage::Format_RGB32),
               reference.grab().toImage().convertToFormat(QImage::Format_RGB32));
    });
    // The checks above run only if the dialog came up, so without this line a dialog that failed
    // to open would pass.
    QVERIFY(run.shown);
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestComSetup)
#include "tst_comsetup.moc"
