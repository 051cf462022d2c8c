// What a port served over the network does without a network: the telnet codec against what a
// server may send, and a change of the remote line settings against the answers it may get.
#include "RemoteLineChange.h"
#include "TelnetCodec.h"

#include <QtTest>

#include <cerrno>
#include <functional>

// Drives a telnet codec and a change of line settings directly with byte strings, so neither a
// socket nor a server is needed. Table rows pair what a server sends with what must come of it:
// replies, subnegotiations passed on, a count of data bytes, or a verdict and whether the fence is
// owed. A Codec gathers what the codec calls back with, and it is started before any bytes are
// fed, since its opening requests decide which later bytes are answers. Encoded settings and their
// errno values are checked without a codec.
Q_DECLARE_METATYPE(TelnetCodec::Agreement)
Q_DECLARE_METATYPE(RemoteLineChange::Verdict)
using SettingsChange = std::function<void(LineSettings&)>;
Q_DECLARE_METATYPE(SettingsChange)

namespace {

QByteArray bytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A codec with what it replied, what subnegotiations it passed on and how many data bytes it saw.
struct Codec {
  // These stand before codec because members are built in order and destroyed in reverse, so they
  // exist for as long as the codec can call back. The callbacks hold this, so a Codec must stay
  // where it was built.
  QByteArray replies;
  QList<QByteArray> subnegotiations;
  int data = 0;
  TelnetCodec codec{[this](std::string_view b) { replies += bytes(b); },
                    [this](std::string_view b) { subnegotiations << bytes(b); },
                    [this](char) { ++data; }};
};

// An answer of the server to a command, as a change takes it: the command with 100 added.
QByteArray answer(int command, const QByteArray& value) { return char(command + 100) + value; }

}  // namespace

class NetworkPortUnits : public QObject {
  Q_OBJECT

private slots:
  void negotiation_data();
  void negotiation();
  void subnegotiation_data();
  void subnegotiation();
  void timingMarks();
  void escaping();
  void commands();
  void verdict_data();
  void verdict();
  void settingsRfc2217CannotCarry_data();
  void settingsRfc2217CannotCarry();
};

void NetworkPortUnits::negotiation_data() {
  QTest::addColumn<QByteArray>("server");   // what the server sends after the client's start
  QTest::addColumn<QByteArray>("replies");  // what the client owes it
  QTest::addColumn<TelnetCodec::Agreement>("comPort");
  using A = TelnetCodec::Agreement;
  // ser2net's greeting: only ECHO is refused; the options asked for already are not answered.
  QTest::newRow("ser2net's greeting")
      << QByteArray::fromHex("FFFB03FFFD03FFFB01FFFE01FFFD00FFFB00FFFD2C")
      << QByteArray::fromHex("FFFE01") << A::Agreed;
  // start() has already sent WILL 2C and WILL 03, so each DO here is an answer or a repeat of one.
  // Replying to an answer could set two peers answering each other without end.
  QTest::newRow("a request repeated is not answered again")
      << QByteArray::fromHex("FFFD2CFFFD2CFFFD03FFFD03") << QByteArray() << A::Agreed;
  QTest::newRow("COM-PORT-OPTION refused")
      << QByteArray::fromHex("FFFE2C") << QByteArray() << A::Refused;
  // The client offered its own side with WILL 2C and did not ask for the server's. WILL 2C
  // therefore gets DONT 2C and leaves the client's offer unanswered, hence Pending and not
  // Refused.
  QTest::newRow("the server's side of COM-PORT-OPTION is refused")
      << QByteArray::fromHex("FFFB2C") << QByteArray::fromHex("FFFE2C") << A::Pending;
  QTest::newRow("other options refused both ways")
      << QByteArray::fromHex("FFFD18FFFB1F") << QByteArray::fromHex("FFFC18FFFE1F") << A::Pending;
  // Six times DO 18 gets four times WONT 18: the cap keeps a server that repeats itself from
  // drawing replies for ever.
  QTest::newRow("an option refused four times, then no more")
      << QByteArray::fromHex("FFFD18FFFD18FFFD18FFFD18FFFD18FFFD18")
      << QByteArray::fromHex("FFFC18FFFC18FFFC18FFFC18") << A::Pending;
  // WILL 00 answers the DO 00 of start() and needs no reply; WONT 00 then changes an agreed state,
  // which is confirmed with DONT 00.
  QTest::newRow("BINARY agreed, then withdrawn by the server")
      << QByteArray::fromHex("FFFB00FFFC00") << QByteArray::fromHex("FFFE00") << A::Pending;
  QTest::newRow("NOP, GA and unknown commands mean nothing")
      << QByteArray::fromHex("FFF1FFF9FFF0FF01") << QByteArray() << A::Pending;
}

void NetworkPortUnits::negotiation() {
  QFETCH(QByteArray, server);
  QFETCH(QByteArray, replies);
  QFETCH(TelnetCodec::Agreement, comPort);
  Codec c;
  c.codec.start();
  QCOMPARE(c.replies, QByteArray::fromHex("FFFB2CFFFB00FFFB03FFFD00FFFD03"));
  // Fed a byte at a time too: a server's bytes come in any pieces.
  for (const bool piecewise : {false, true}) {
    // A new codec for each pass, as agreements and the count of refusals stay with it: after six
    // DO 18 in the first pass, a second pass on the same codec would get no reply.
    Codec fresh;
    fresh.codec.start();
    fresh.replies.clear();
    if (piecewise)
      for (const char b : server) fresh.codec.feed(std::string_view(&b, 1));
    else
      fresh.codec.feed(std::string_view(server.constData(), server.size()));
    QCOMPARE(fresh.replies.toHex(), replies.toHex());
    QCOMPARE(fresh.codec.comPort(), comPort);
    QCOMPARE(fresh.data, 0);
  }
}

void NetworkPortUnits::subnegotiation_data() {
  QTest::addColumn<QByteArray>("server");
  QTest::addColumn<QList<QByteArray>>("passed");  // the Com Port subnegotiations passed on
  QTest::addColumn<int>("data");
  QTest::newRow("an answer to SET-BAUDRATE")
      << QByteArray::fromHex("FFFA2C6500002580FFF0")
      << QList<QByteArray>{QByteArray::fromHex("6500002580")} << 0;
  // After 65 00 00 00 come FF FF, which is one byte 0xFF of the value, and then FF F0, the end.
  // The pairs must be read from the left.
  QTest::newRow("an escaped 0xFF in a value")
      << QByteArray::fromHex("FFFA2C65000000FFFFFFF0")
      << QList<QByteArray>{QByteArray::fromHex("65000000FF")} << 0;
  QTest::newRow("another option's subnegotiation is not passed on")
      << QByteArray::fromHex("FFFA1800FFF0") << QList<QByteArray>{} << 0;
  // Forty bytes are more than the codec keeps for one subnegotiation. It must still look for the
  // closing FF F0, or the next one would be lost, and the dropped bytes must not count as data.
  QTest::newRow("one too long is dropped whole, and the next one read")
      << QByteArray::fromHex("FFFA2C") + QByteArray(40, 'x') +
             QByteArray::fromHex("FFF0FFFA2C6B00FFF0")
      << QList<QByteArray>{QByteArray::fromHex("6B00")} << 0;
  QTest::newRow("a command inside one drops it and is read as a command")
      << QByteArray::fromHex("FFFA2C6501FFFD18FFFA2C6605FFF0")
      << QList<QByteArray>{QByteArray::fromHex("6605")} << 0;
  QTest::newRow("data around them, 0xFF escaped")
      << QByteArray::fromHex("6869FFFF") + QByteArray::fromHex("FFFA2C6B00FFF0") + "!"
      << QList<QByteArray>{QByteArray::fromHex("6B00")} << 4;
}

// Subnegotiations are passed on only once COM-PORT-OPTION is agreed, and cost fixed memory.
void NetworkPortUnits::subnegotiation() {
  QFETCH(QByteArray, server);
  QFETCH(QList<QByteArray>, passed);
  QFETCH(int, data);
  Codec c;
  c.codec.start();
  // The size is given because rows hold 00 bytes, at which a view made from the pointer alone
  // would end.
  c.codec.feed(std::string_view(server.constData(), server.size()));
  QCOMPARE(c.subnegotiations, QList<QByteArray>{});  // not agreed yet
  Codec agreed;
  agreed.codec.start();
  agreed.codec.feed("\xFF\xFD\x2C");
  agreed.codec.feed(std::string_view(server.constData(), server.size()));
  QCOMPARE(agreed.subnegotiations, passed);
  QCOMPARE(agreed.data, data);
}

// A timing mark is asked for with DO TIMING-MARK; WILL and WONT both answer it, and enable nothing,
// so that the next mark is asked for the same way. Unasked, the server's WILL is refused.
void NetworkPortUnits::timingMarks() {
  Codec c;
  c.codec.start();
  c.replies.clear();
  c.codec.requestTimingMark();
  c.codec.requestTimingMark();
  QCOMPARE(c.replies, QByteArray::fromHex("FFFD06FFFD06"));
  QCOMPARE(c.codec.timingMarksOwed(), 2);
  c.replies.clear();
  c.codec.feed("\xFF\xFC\x06");
  QCOMPARE(c.codec.timingMarksOwed(), 1);
  c.codec.feed("\xFF\xFB\x06");
  QCOMPARE(c.codec.timingMarksOwed(), 0);
  QCOMPARE(c.replies, QByteArray());
  // With no mark owed the same bytes are an unasked offer: DONT 06 refuses it, and the count stays
  // at 0 and does not go below.
  c.codec.feed("\xFF\xFB\x06");
  QCOMPARE(c.replies, QByteArray::fromHex("FFFE06"));
  QCOMPARE(c.codec.timingMarksOwed(), 0);
}

// On a telnet stream every 0xFF data byte must be doubled: every "on" byte of a frame is one.
void NetworkPortUnits::escaping() {
  // Eight bytes in, eleven out: the three FF are doubled. The length is explicit since the text
  // starts with a NUL.
  QCOMPARE(
      bytes(TelnetCodec::escaped(std::string_view("\x00\xFF\xFF\xFF\x00\x00\x00\x00", 8))).toHex(),
      QByteArray("00ffffffffffff00000000"));
  QCOMPARE(bytes(TelnetCodec::escaped(std::string_view("\x00\x01\xFE", 3))).toHex(),
           QByteArray("0001fe"));
}

// The default settings as they go on the wire: DTR and RTS off first, then 9600 8N1 without
// flow control, then the fence.
void NetworkPortUnits::commands() {
  const RemoteLineChange change{LineSettings{}};
  // Each line is FF FA 2C, a command, its value and FF F0. The order is part of what is checked:
  // the fence, a rate of 0 that asks for the rate and sets nothing, comes last so that its answer
  // follows the others.
  QCOMPARE(bytes(change.commands()).toHex(' '), QByteArray::fromHex("FFFA2C0509FFF0"
                                                                    "FFFA2C050CFFF0"
                                                                    "FFFA2C0100002580FFF0"
                                                                    "FFFA2C0208FFF0"
                                                                    "FFFA2C0301FFF0"
                                                                    "FFFA2C0401FFF0"
                                                                    "FFFA2C0501FFF0"
                                                                    "FFFA2C0100000000FFF0")
                                                    .toHex(' '));
  // Under the hardware handshake the server drives RTS; a rate with 0xFF in it is escaped.
  LineSettings settings;
  settings.FlowControl.OutCTSFlow = true;
  settings.FlowControl.ControlRTS = RtsControl::rtsHandshake;
  settings.BaudRate = BaudRateSetting::brCustom;
  settings.customBaudRate = 0xFF;
  const RemoteLineChange hardware(settings);
  QVERIFY(!bytes(hardware.commands()).contains(QByteArray::fromHex("050C")));
  QVERIFY(bytes(hardware.commands()).contains(QByteArray::fromHex("FFFA2C01000000FFFFFFF0")));
  QVERIFY(bytes(hardware.commands()).contains(QByteArray::fromHex("FFFA2C0503FFF0")));
}

void NetworkPortUnits::verdict_data() {
  QTest::addColumn<QList<QByteArray>>("answers");
  QTest::addColumn<RemoteLineChange::Verdict>("verdict");
  QTest::addColumn<bool>("fenceOwed");
  using V = RemoteLineChange::Verdict;
  const QByteArray rate = answer(1, QByteArray::fromHex("00002580"));
  const QByteArray size = answer(2, "\x08");
  const QByteArray parity = answer(3, "\x01");
  const QByteArray stop = answer(4, "\x01");
  const QByteArray flow = answer(5, "\x01");
  // Byte for byte the same as rate, since the fence asks for the rate just set. Only the order
  // tells them apart: the first such answer is the rate's, the second the fence's.
  const QByteArray fence = answer(1, QByteArray::fromHex("00002580"));
  const QByteArray dtr = answer(5, "\x09");
  const QByteArray rts = answer(5, "\x0C");
  QTest::newRow("nothing yet") << QList<QByteArray>{} << V::Waiting << true;
  QTest::newRow("ser2net before a pseudo-terminal: no modem lines, then the fence")
      << QList<QByteArray>{rate, size, parity, stop, flow, fence} << V::Taken << false;
  // The modem lines are unanswered too. A contrary answer for them may still come, so the five
  // settings alone do not make it Taken.
  QTest::newRow("settings answered, fence to come: still waiting")
      << QList<QByteArray>{rate, size, parity, stop, flow} << V::Waiting << true;
  QTest::newRow("everything answered, modem lines too: the fence need not be waited for")
      << QList<QByteArray>{dtr, rts, rate, size, parity, stop, flow} << V::Taken << true;
  // The stop bits have no answer. Once the fence is answered none is expected to follow, so
  // silence turns into Refused.
  QTest::newRow("a value left unanswered before the fence")
      << QList<QByteArray>{rate, size, parity, flow, fence} << V::Refused << false;
  QTest::newRow("a value answered otherwise")
      << QList<QByteArray>{rate, answer(2, "\x07")} << V::Refused << true;
  QTest::newRow("inbound flow control answers are not the outbound one's")
      << QList<QByteArray>{rate, size, parity, stop, answer(5, "\x0E"), flow, fence} << V::Taken
      << false;
  QTest::newRow("DTR answered otherwise")
      << QList<QByteArray>{answer(5, "\x08")} << V::Refused << true;
  // The lone 0x65 is an answer to the rate without a value. Taken as the rate's, it would make the
  // real rate look like the fence's answer, with the other values still open.
  QTest::newRow("answers to commands never sent change nothing")
      << QList<QByteArray>{answer(6, "\x00"),
                           answer(7, "\x30"),
                           QByteArray("\x65"),
                           rate,
                           size,
                           parity,
                           stop,
                           flow,
                           fence}
      << V::Taken << false;
}

void NetworkPortUnits::verdict() {
  QFETCH(QList<QByteArray>, answers);
  QFETCH(RemoteLineChange::Verdict, verdict);
  QFETCH(bool, fenceOwed);
  RemoteLineChange change{LineSettings{}};
  // The first byte is the command's number, the rest its value, which may be empty. front() needs
  // at least one byte, so a row must not hold an empty answer.
  for (const QByteArray& a : answers)
    change.take(static_cast<std::uint8_t>(a.front()),
                std::string_view(a.constData() + 1, a.size() - 1));
  QCOMPARE(change.verdict(), verdict);
  QCOMPARE(change.fenceOwed(), fenceOwed);
}

void NetworkPortUnits::settingsRfc2217CannotCarry_data() {
  QTest::addColumn<SettingsChange>("change");
  QTest::addColumn<int>("error");
  QTest::newRow("the defaults") << SettingsChange([](LineSettings&) {}) << 0;
  QTest::newRow("1.5 stop bits with 8 data bits: the server decides")
      << SettingsChange([](LineSettings& s) { s.StopBits = StopBitsSetting::sbOne5StopBits; }) << 0;
  QTest::newRow("DTR and RTS on") << SettingsChange([](LineSettings& s) {
    s.FlowControl.ControlDTR = DtrControl::dtrEnable;
    s.FlowControl.ControlRTS = RtsControl::rtsEnable;
  }) << 0;
  QTest::newRow("XON/XOFF one way only")
      << SettingsChange([](LineSettings& s) { s.FlowControl.XonXoffOut = true; }) << EINVAL;
  QTest::newRow("XON/XOFF with the hardware handshake") << SettingsChange([](LineSettings& s) {
    s.FlowControl.XonXoffOut = s.FlowControl.XonXoffIn = true;
    s.FlowControl.OutCTSFlow = true;
  }) << EINVAL;
  QTest::newRow("other XON character")
      << SettingsChange([](LineSettings& s) { s.FlowControl.xonChar = 1; }) << EINVAL;
  QTest::newRow("DSR flow control")
      << SettingsChange([](LineSettings& s) { s.FlowControl.OutDSRFlow = true; }) << EINVAL;
  QTest::newRow("RTS toggling") << SettingsChange([](LineSettings& s) {
    s.FlowControl.ControlRTS = RtsControl::rtsToggle;
  }) << EINVAL;
  QTest::newRow("parity checking")
      << SettingsChange([](LineSettings& s) { s.Parity.Check = true; }) << EINVAL;
  // On the wire a rate of 0 is the fence's question, so it cannot be sent as a setting.
  QTest::newRow("a custom rate of 0") << SettingsChange([](LineSettings& s) {
    s.BaudRate = BaudRateSetting::brCustom;
    s.customBaudRate = 0;
  }) << EINVAL;
}

void NetworkPortUnits::settingsRfc2217CannotCarry() {
  QFETCH(SettingsChange, change);
  QFETCH(int, error);
  // Defaults anew for each row. The first row shows them to be accepted, so an EINVAL comes from
  // the row's own change.
  LineSettings settings;
  change(settings);
  QCOMPARE(RemoteLineChange::error(settings), error);
}

QTEST_GUILESS_MAIN(NetworkPortUnits)
#include "tst_netport_units.moc"
