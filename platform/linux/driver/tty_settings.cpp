/*
 * Turns the driver's D2XX line settings into edits of a termios record: speed, word length with
 * stop bits and parity, and flow control. A value with no termios form is refused without touching
 * the record. MakeRaw gives the starting state that these edits change.
 */
#include "platform/linux/driver/tty_settings.h"

namespace platform::linux_backend {
namespace {

// D2XX codes that the tty can honour beyond the ones the seam names.
constexpr UCHAR kParityOdd = 1;
constexpr UCHAR kParityEven = 2;
constexpr UCHAR kParityMark = 3;
constexpr UCHAR kParitySpace = 4;
constexpr USHORT kFlowRtsCts = 0x0100;
constexpr USHORT kFlowXonXoff = 0x0400;

// Only these exact rates map; any other, such as 14400, gives B0, which the table never returns
// for a real rate, so SetSpeed reads it as a refusal.
speed_t SpeedOf(ULONG baud) {
  switch (baud) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return B0;
  }
}

}  // namespace

FT_STATUS SetSpeed(termios& t, ULONG baudRate) {
  const speed_t speed = SpeedOf(baudRate);
  if (speed == B0) return FT_INVALID_BAUD_RATE;
  cfsetispeed(&t, speed);
  // Input and output always take the same speed.
  cfsetospeed(&t, speed);
  return FT_OK;
}

FT_STATUS SetDataFormat(termios& t, UCHAR wordLength, UCHAR stopBits, UCHAR parity) {
  // Built in copies with the old size, stop and parity bits cleared, and stored only after every
  // check passes, so a refused call leaves t as it was and old bits never linger.
  tcflag_t c = t.c_cflag & ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  tcflag_t i = t.c_iflag & ~(INPCK | ISTRIP);
  if (wordLength == FT_BITS_8)
    c |= CS8;
  else if (wordLength == FT_BITS_7)
    c |= CS7;
  else
    return FT_INVALID_PARAMETER;
  if (stopBits == FT_STOP_BITS_2)
    c |= CSTOPB;
  else if (stopBits != FT_STOP_BITS_1)
    return FT_INVALID_PARAMETER;
  switch (parity) {
    case FT_PARITY_NONE:
      break;
    case kParityOdd:
      c |= PARENB | PARODD;
      break;
    case kParityEven:
      c |= PARENB;
      break;
    case kParityMark:
      // CMSPAR fixes the parity bit: with PARODD it is always 1 (mark), without it always 0
      // (space).
      c |= PARENB | CMSPAR | PARODD;
      break;
    case kParitySpace:
      c |= PARENB | CMSPAR;
      break;
    default:
      return FT_INVALID_PARAMETER;
  }
  // A parity error keeps its byte, as FTDI's driver does; the line framing
  // above decides what a garbled line is worth.
  t.c_cflag = c;
  t.c_iflag = i;
  return FT_OK;
}

FT_STATUS SetFlow(termios& t, USHORT flowControl, UCHAR xonChar, UCHAR xoffChar) {
  tcflag_t c = t.c_cflag & ~CRTSCTS;
  tcflag_t i = t.c_iflag & ~(IXON | IXOFF | IXANY);
  switch (flowControl) {
    case FT_FLOW_NONE:
      break;
    case kFlowRtsCts:
      c |= CRTSCTS;
      break;
    case kFlowXonXoff:
      i |= IXON | IXOFF;
      // The start and stop characters are written only for XON/XOFF; other modes keep the old
      // ones.
      t.c_cc[VSTART] = xonChar;
      t.c_cc[VSTOP] = xoffChar;
      break;
    default:
      return FT_INVALID_PARAMETER;  // DTR/DSR has no termios form
  }
  t.c_cflag = c;
  t.c_iflag = i;
  return FT_OK;
}

void MakeRaw(termios& t) {
  cfmakeraw(&t);
  // CLOCAL ignores the modem status lines and CREAD turns the receiver on; flow control starts off
  // until SetFlow asks for it.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace platform::linux_backend
