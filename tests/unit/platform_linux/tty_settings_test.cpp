// The driver's line settings as termios values. A pseudo-terminal keeps only
// some of them, so the full tables run on termios records.
#include "platform/linux/driver/tty_settings.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

termios Raw() {
  termios t{};
  MakeRaw(t);
  return t;
}

TEST(TtySettingsTest, RawLineWithoutEchoOrTranslation) {
  termios t{};
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_iflag = ICRNL | IXON | ISTRIP;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CRTSCTS;
  MakeRaw(t);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), tcflag_t{CLOCAL | CREAD});
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(TtySettingsTest, BaudRates) {
  const struct {
    ULONG baud;
    FT_STATUS status;
    speed_t speed;  // after the call, starting from 4800
  } cases[] = {{4800, FT_OK, B4800},
               {9600, FT_OK, B9600},
               {300, FT_OK, B300},
               {115200, FT_OK, B115200},
               {921600, FT_OK, B921600},
               {12345, FT_INVALID_BAUD_RATE, B4800},
               {0, FT_INVALID_BAUD_RATE, B4800},
               {4801, FT_INVALID_BAUD_RATE, B4800}};
  for (const auto& c : cases) {
    termios t = Raw();
    SetSpeed(t, 4800);
    EXPECT_EQ(SetSpeed(t, c.baud), c.status) << c.baud;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.baud;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
  }
}

TEST(TtySettingsTest, DataFormats) {
  const tcflag_t bits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  const struct {
    UCHAR word, stop, parity;
    FT_STATUS status;
    tcflag_t cflag;  // the bits above after the call, starting from 8N1
  } cases[] = {
      {8, 0, 0, FT_OK, CS8},
      {7, 2, 1, FT_OK, CS7 | CSTOPB | PARENB | PARODD},  // odd
      {8, 0, 2, FT_OK, CS8 | PARENB},                    // even
      {8, 0, 3, FT_OK, CS8 | PARENB | CMSPAR | PARODD},  // mark
      {8, 0, 4, FT_OK, CS8 | PARENB | CMSPAR},           // space
      {6, 0, 0, FT_INVALID_PARAMETER, CS8},
      {8, 1, 0, FT_INVALID_PARAMETER, CS8},  // one and a half stop bits
      {8, 0, 5, FT_INVALID_PARAMETER, CS8},
  };
  for (const auto& c : cases) {
    termios t = Raw();
    EXPECT_EQ(SetDataFormat(t, c.word, c.stop, c.parity), c.status)
        << int{c.word} << " " << int{c.stop} << " " << int{c.parity};
    EXPECT_EQ(t.c_cflag & bits, c.cflag)
        << int{c.word} << " " << int{c.stop} << " " << int{c.parity};
    EXPECT_EQ(t.c_iflag & (INPCK | ISTRIP), 0u);  // a byte with a parity error is kept
  }
  termios t = Raw();
  SetDataFormat(t, 7, 2, 2);
  ASSERT_EQ(SetDataFormat(t, 8, 0, 0), FT_OK);  // back to 8N1 clears what was set
  EXPECT_EQ(t.c_cflag & bits, tcflag_t{CS8});
}

TEST(TtySettingsTest, FlowControl) {
  termios t = Raw();
  ASSERT_EQ(SetFlow(t, 0x0100, 17, 19), FT_OK);  // RTS/CTS
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  ASSERT_EQ(SetFlow(t, 0x0400, 0x11, 0x13), FT_OK);  // XON/XOFF
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  EXPECT_EQ(SetFlow(t, 0x0200, 17, 19), FT_INVALID_PARAMETER);  // DTR/DSR
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  ASSERT_EQ(SetFlow(t, FT_FLOW_NONE, 17, 19), FT_OK);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
}

}  // namespace
}  // namespace platform::linux_backend
