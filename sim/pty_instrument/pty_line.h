// The simulated cable: the master side of a pseudo-terminal whose slave a
// program opens like a USB serial port.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

namespace sim {

class PtyLine {
 public:
  // A new pseudo-terminal with its slave set raw. Returns "" or the error.
  std::string Open();
  const std::string& SlavePath() const { return slavePath_; }

  // Waits until a program has the slave open; false if *stop was set first.
  bool WaitForReader(const volatile std::sig_atomic_t* stop);
  // Waits until the reader has emptied its receive queue (tcflush, the
  // driver's purge), as a program does once it has set the line up and before
  // it reads: what is sent before that is thrown away. False if *stop was set
  // or the reader left first.
  bool WaitForReceivePurge(const volatile std::sig_atomic_t* stop);
  // True once a program had the slave open and nobody has it open any more.
  bool ReaderLeft();

  // Writes all bytes, waiting while the terminal's buffer is full. False if
  // *stop was set or the reader left before they were all written.
  bool Write(const char* bytes, std::size_t count, const volatile std::sig_atomic_t* stop);

  // Closing the master hangs the slave up: the cable is pulled.
  void Close();

 private:
  bool ReaderPresent();

  int master_ = -1;
  std::string slavePath_;
  bool readerSeen_ = false;
};

}  // namespace sim
