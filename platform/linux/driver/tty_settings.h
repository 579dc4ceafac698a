// The line-setting calls of the driver as edits of a termios record, so that
// they can be checked apart from a terminal (a pseudo-terminal, for one,
// keeps neither parity nor a word length other than 8 bits).
#pragma once

#include <termios.h>

#include "platform/driver.h"

namespace platform::linux_backend {

// Each returns FT_OK, or the status that refuses the values; t is then unchanged.
FT_STATUS SetSpeed(termios& t, ULONG baudRate);
FT_STATUS SetDataFormat(termios& t, UCHAR wordLength, UCHAR stopBits, UCHAR parity);
FT_STATUS SetFlow(termios& t, USHORT flowControl, UCHAR xonChar, UCHAR xoffChar);

// Raw from the first moment: a cooked tty would echo the instrument's bytes
// back down the cable and hold lines back until a newline. VMIN 1 with a
// non-blocking descriptor makes an empty queue read as EAGAIN, so a read of 0
// can only mean a hang-up.
void MakeRaw(termios& t);

}  // namespace platform::linux_backend
