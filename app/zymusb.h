// ZYMUSB, the program module: titles the application, opens and configures
// the cable, creates the main window (which starts the reader thread) and runs
// the message loop. Each platform's main() sets the seams and the main thread,
// then calls Main, which ends the process itself.
#pragma once

namespace ZYMUSB {

void Main();

}  // namespace ZYMUSB
