#pragma once

#include "ComTypes.h"

#include <termios.h>

#include <optional>

// Bits per second; brCustom stands for the custom rate.
int BaudRateValue(TBaudRate rate, int customRate);
// The termios constant for a rate, when there is one.
std::optional<speed_t> StandardSpeed(int bitsPerSecond);
// Start, data, parity and stop bits of one character, for line-time estimates.
int BitsPerCharacter(const TLineSettings& settings);

// 0, or EINVAL for what a Linux serial driver cannot do: 1.5 stop bits except with 5 data bits,
// 2 stop bits with 5, flow control on DSR or DTR, RTS toggling, dropping NUL characters and
// replacing bad characters with anything but NUL (which the line discipline delivers anyway).
int LineSettingsError(const TLineSettings& settings);

// Raw mode: no input, output or local processing; the receiver on, modem control lines ignored.
void MakeRaw(termios& t);
void SetDataBits(termios& t, TDataBits bits);
void SetStopBits(termios& t, TStopBits bits);
void SetParity(termios& t, const TComParity& parity);
void SetFlowControl(termios& t, const TComFlowControl& flow);

// The whole line state on top of current: raw mode, the settings, and the speed when it has a
// termios constant (otherwise current's speed stays for the caller to replace).
termios LineTermios(const termios& current, const TLineSettings& settings);
// Whether got carries every part of wanted that the settings decide.
bool SameLineState(const termios& wanted, const termios& got, bool compareSpeed);

// 0, or EINVAL for negative times (ReadInterval -1 excepted).
int TimeoutsError(const TComTimeouts& timeouts);
// VMIN/VTIME for the read time-outs (the port reads nothing, but the device gets them as asked).
void SetReadTimeouts(termios& t, const TComTimeouts& timeouts);
