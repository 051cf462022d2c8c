#pragma once

// Rates without a termios constant go through termios2 (BOTHER); kept apart because
// <asm/termbits.h> cannot live beside <termios.h>. Both return 0 or an errno value.

// Sets both directions to bitsPerSecond and reads it back (EINVAL when the driver rounded it).
int setCustomBaud(int fd, int bitsPerSecond);
// The output rate in bits per second as the driver holds it.
int readBaud(int fd, int& bitsPerSecond);
