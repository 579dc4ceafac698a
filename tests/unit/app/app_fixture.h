// The program on its fakes: the scripted driver, the fake application and the
// recording keyboard, with a fresh device layer, LineBuffer and Form1. Whatever
// reader thread a test started is stopped and freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../device/device_state.h"
#include "app/zym_usb.h"
#include "platform/keyboard.h"
#include "tests/fakes/fake_application.h"
#include "tests/fakes/recording_keyboard.h"
#include "tests/fakes/scripted_driver.h"

// A box's text up to its first line break: the driver's text, without the
// cause that the device layer adds below it.
inline std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  // Builds the main window as the start-up does (FormCreate starts the reader).
  void CreateMainWindow();
  // Builds the main window without FormCreate: no reader thread.
  void CreateWindowOnly();
  // Serves the reader's hand-offs as the message loop does, until the reader
  // has framed every byte it was given and waits for more. Returns what
  // LineBuffer held at each hand-off.
  std::vector<std::string> ServeUntilIdle();
  // Serves one hand-off; returns what LineBuffer held. The fixture holds each
  // wake until its call has run, so that the reader queues the next one only
  // after this one is served.
  std::string ServeOneLine();
  // Sets the stop request and serves the reader until its body has ended.
  void StopReader();
  // Waits (bounded) until the reader's body has ended, serving nothing.
  void AwaitReaderEnd();
  ZYMUSB::TUSBThread& Reader() { return *ZYMUSB::Form1->USBThread; }
  // The driver calls made on the reader thread, as texts.
  std::vector<std::string> ReaderCalls() const;

  fakes::FakeApplication app;
  fakes::ScriptedDriver driver;
  fakes::RecordingKeyboard keyboard;

 private:
  int served_ = 0;
};
