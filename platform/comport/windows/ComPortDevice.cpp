#include "ComPortDevice.h"

#include "EComPort.h"
#include "SettingRules.h"
#include "SystemErrors.h"

#include <QString>

#include <array>

namespace {

// The device's handle just opened, or EComPort code 1 with the system's reason. Overlapped, so
// that the watcher's wait and a write can be outstanding at once.
HANDLE openDevice(const std::string& path) {
  const std::wstring name = QString::fromStdString(path).toStdWString();
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw EComPort(OpenFailedError, int(GetLastError()));
  return handle;
}

HANDLE madeEvent() {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) throw EComPort(OpenFailedError, int(GetLastError()));
  return event;
}

EComPort lastError(int code) { return EComPort(code, int(GetLastError())); }

// The adapter must never see DTR or RTS active; the DCB drops them on every system, also where
// the device has no modem lines to switch alone.
void holdModemLinesInactive(DCB& dcb) {
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
}

BYTE dataBitsOf(DataBitsSetting bits) {
  switch (bits) {
    case DataBitsSetting::dbFive: return 5;
    case DataBitsSetting::dbSix: return 6;
    case DataBitsSetting::dbSeven: return 7;
    case DataBitsSetting::dbEight: break;
  }
  return 8;
}

BYTE stopBitsOf(StopBitsSetting bits) {
  switch (bits) {
    case StopBitsSetting::sbOneStopBit: break;
    case StopBitsSetting::sbOne5StopBits: return ONE5STOPBITS;
    case StopBitsSetting::sbTwoStopBits: return TWOSTOPBITS;
  }
  return ONESTOPBIT;
}

BYTE parityOf(ParityBitsSetting bits) {
  switch (bits) {
    case ParityBitsSetting::prNone: break;
    case ParityBitsSetting::prOdd: return ODDPARITY;
    case ParityBitsSetting::prEven: return EVENPARITY;
    case ParityBitsSetting::prMark: return MARKPARITY;
    case ParityBitsSetting::prSpace: return SPACEPARITY;
  }
  return NOPARITY;
}

DWORD dtrControlOf(DtrControl control) {
  switch (control) {
    case DtrControl::dtrDisable: break;
    case DtrControl::dtrEnable: return DTR_CONTROL_ENABLE;
    case DtrControl::dtrHandshake: return DTR_CONTROL_HANDSHAKE;
  }
  return DTR_CONTROL_DISABLE;
}

DWORD rtsControlOf(RtsControl control) {
  switch (control) {
    case RtsControl::rtsDisable: break;
    case RtsControl::rtsEnable: return RTS_CONTROL_ENABLE;
    case RtsControl::rtsHandshake: return RTS_CONTROL_HANDSHAKE;
    case RtsControl::rtsToggle: return RTS_CONTROL_TOGGLE;
  }
  return RTS_CONTROL_DISABLE;
}

// The whole line state on top of current: binary mode, the settings, no abort on errors.
DCB lineDcb(const DCB& current, const LineSettings& settings) {
  DCB dcb = current;
  const FlowControlSettings& flow = settings.FlowControl;
  dcb.BaudRate = static_cast<DWORD>(bitsPerSecondOf(settings.BaudRate, settings.customBaudRate));
  dcb.ByteSize = dataBitsOf(settings.DataBits);
  dcb.StopBits = stopBitsOf(settings.StopBits);
  dcb.Parity = parityOf(settings.Parity.Bits);
  dcb.fBinary = TRUE;
  dcb.fParity = settings.Parity.Check;
  dcb.fErrorChar = settings.Parity.Replace;
  dcb.ErrorChar = settings.Parity.replaceChar;
  dcb.fOutxCtsFlow = flow.OutCTSFlow;
  dcb.fOutxDsrFlow = flow.OutDSRFlow;
  dcb.fDtrControl = dtrControlOf(flow.ControlDTR);
  dcb.fRtsControl = rtsControlOf(flow.ControlRTS);
  dcb.fDsrSensitivity = flow.DSRSensitivity;
  dcb.fTXContinueOnXoff = flow.TxContinueOnXoff;
  dcb.fOutX = flow.XonXoffOut;
  dcb.fInX = flow.XonXoffIn;
  dcb.XonChar = flow.xonChar;
  dcb.XoffChar = flow.xoffChar;
  dcb.fNull = settings.DiscardNull;
  dcb.EvtChar = settings.EventChar;
  dcb.fAbortOnError = FALSE;
  return dcb;
}

}  // namespace

ComPortDevice::ComPortDevice(const std::string& path)
    : m_handle(openDevice(path)), m_written(madeEvent()) {
  const HANDLE handle = m_handle.get();
  // Put back when the port lets the device go, as on every other system.
  m_lineAtOpen.DCBlength = sizeof m_lineAtOpen;
  if (!GetCommState(handle, &m_lineAtOpen) || !GetCommTimeouts(handle, &m_timeoutsAtOpen))
    throw lastError(OpenFailedError);
  holdModemLinesInactive(m_lineAtOpen);
  if (!SetCommState(handle, &m_lineAtOpen)) throw lastError(OpenFailedError);
}

ComPortDevice::~ComPortDevice() {
  m_watcher.reset();
  SetCommState(m_handle.get(), &m_lineAtOpen);
  SetCommTimeouts(m_handle.get(), &m_timeoutsAtOpen);
}

void ComPortDevice::applyLineSettings(const LineSettings& settings) {
  const HANDLE handle = m_handle.get();
  DCB before{};
  before.DCBlength = sizeof before;
  if (!GetCommState(handle, &before)) throw lastError(SetStateFailedError);
  if (bitsPerSecondOf(settings.BaudRate, settings.customBaudRate) <= 0)
    throw EComPort(SetStateFailedError, ERROR_INVALID_PARAMETER);
  DCB wanted = lineDcb(before, settings);
  if (!SetCommState(handle, &wanted)) {
    const EComPort failure = lastError(SetStateFailedError);
    SetCommState(handle, &before);  // the device keeps its old line settings
    throw failure;
  }
}

// The port has refused negative times already; -1 as the read interval is COMMTIMEOUTS' MAXDWORD,
// a read that returns at once with what has arrived.
void ComPortDevice::applyTimeouts(const TimeoutSettings& timeouts) {
  COMMTIMEOUTS system{};
  system.ReadIntervalTimeout =
      timeouts.ReadInterval == -1 ? MAXDWORD : DWORD(timeouts.ReadInterval);
  system.ReadTotalTimeoutMultiplier = DWORD(timeouts.ReadTotalMultiplier);
  system.ReadTotalTimeoutConstant = DWORD(timeouts.ReadTotalConstant);
  system.WriteTotalTimeoutMultiplier = DWORD(timeouts.WriteTotalMultiplier);
  system.WriteTotalTimeoutConstant = DWORD(timeouts.WriteTotalConstant);
  if (!SetCommTimeouts(m_handle.get(), &system)) throw lastError(TimeoutsFailedError);
}

void ComPortDevice::setEvents(ComEvents events, EventDelivery deliver) {
  if (m_watcher)
    m_watcher->setEvents(events);
  else if (events != 0)
    m_watcher = std::make_unique<ComEventWatcher>(m_handle.get(), events, std::move(deliver));
}

int ComPortDevice::write(std::string_view frame, const TimeoutSettings&) {
  try {
    return send(frame);
  } catch (const EComPort& e) {
    m_gone = deviceGone(e.winCode());
    throw;
  }
}

int ComPortDevice::send(std::string_view frame) {
  // The rest of a frame cut at an earlier time-out goes first, so that the far end gets it whole
  // before this one.
  const std::string data = m_unsent + std::string(frame);
  OVERLAPPED overlapped{};
  overlapped.hEvent = m_written.get();
  DWORD written = 0;
  // The system bounds the write by the time-outs applied (SetCommTimeouts) and reports it done
  // once the device has taken every byte.
  if (!WriteFile(m_handle.get(), data.data(), DWORD(data.size()), nullptr, &overlapped) &&
      GetLastError() != ERROR_IO_PENDING)
    throw lastError(WriteFailedError);
  if (!GetOverlappedResult(m_handle.get(), &overlapped, &written, TRUE)) {
    // Wine ends a write at its time-out with this error; Windows with success and fewer bytes.
    if (GetLastError() != ERROR_TIMEOUT) throw lastError(WriteFailedError);
  }
  if (written >= data.size()) {
    m_unsent.clear();
    return static_cast<int>(frame.size());
  }
  m_unsent = unsentRest(m_unsent, frame, written);
  throw EComPort(WriteFailedError, ERROR_TIMEOUT);
}

int ComPortDevice::purge() {
  if (PurgeComm(m_handle.get(), PURGE_RXABORT | PURGE_RXCLEAR)) return 0;
  return int(GetLastError());
}
