#pragma once

#include "ComTypes.h"
#include "SettingRules.h"

#include <termios.h>

#include <optional>
#include <string>

// The termios constant for a rate, when there is one.
std::optional<speed_t> standardSpeed(int bitsPerSecond);
// Start, data, parity and stop bits of one character, for line-time estimates.
int bitsPerCharacter(const LineSettings& settings);

// What of the settings a Linux serial driver cannot do, in words ("1.5 stop bits with 8 data
// bits (...)"), or empty: 1.5 stop bits except with 5 data bits, 2 stop bits with 5, no rate, flow
// control on DSR or DTR, RTS toggling, discarding NUL characters and replacing bad characters with
// anything but NUL (which the line discipline delivers anyway). A port refuses them with EINVAL.
std::string lineSettingsProblem(const LineSettings& settings);
// The line in words: "9600 bit/s, 8 data bits, no parity, 1 stop bit", and the flow control.
std::string lineDescription(const LineSettings& settings);

// Raw mode: no input, output or local processing; the receiver on, modem control lines ignored.
void makeRaw(termios& t);
void setDataBits(termios& t, DataBitsSetting bits);
void setStopBits(termios& t, StopBitsSetting bits);
void setParity(termios& t, const ParitySettings& parity);
void setFlowControl(termios& t, const FlowControlSettings& flow);

// The whole line state on top of current: raw mode, the settings, and the speed when it has a
// termios constant (otherwise current's speed stays for the caller to replace).
termios lineTermios(const termios& current, const LineSettings& settings);
// Whether got carries every part of wanted that the settings decide.
bool sameLineState(const termios& wanted, const termios& got, bool compareSpeed);

// VMIN/VTIME for the read time-outs (the port reads nothing, but the device gets them as asked).
void setReadTimeouts(termios& t, const TimeoutSettings& timeouts);
