// The program's code page against UTF-8: the command line on Linux comes in
// UTF-8 and its key strings are typed from Windows-1252; texts for a terminal
// go the other way.
#include "platform/windows_1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Windows1252FromUtf8, EveryCharacterOfTheCodePageHasItsByte) {
  for (int byte = 1; byte < 256; ++byte) {
    const char16_t unit = platform::Windows1252ToUnicode(static_cast<unsigned char>(byte));
    if (unit == 0) continue;  // the five bytes without a character
    const platform::Windows1252Text converted =
        platform::Windows1252FromUtf8(platform::Utf8Of(unit));
    EXPECT_EQ(converted.refused, "") << byte;
    EXPECT_EQ(converted.text, std::string(1, static_cast<char>(byte))) << byte;
  }
}

TEST(Windows1252FromUtf8, NamesTheFirstCharacterWithoutAByteAndKeepsWhatCameBefore) {
  const struct {
    const char* utf8;
    const char* text;
    const char* refused;
    char32_t codePoint;
  } cases[] = {
      {"{TAB}\u00e4~", "{TAB}\xE4~", "", 0},
      {"\u20ac \u0160 \u2122", "\x80 \x8A \x99", "", 0},  // from the 0x80 to 0x9F row
      {"1\u21922", "1", "\u2192", 0x2192},                // an arrow
      {"a\U0001F600", "a", "\U0001F600", 0x1F600},        // beyond the basic plane
      {"\u0081", "", "\u0081", 0x81},        // a C1 control: its byte means another character
      {"x\xC3", "x", "\\xC3", 0},            // a sequence cut off
      {"\xC3\xA4\xE4", "\xE4", "\\xE4", 0},  // Latin-1, not UTF-8
      {"\xC0\x80", "", "\\xC0", 0},          // an overlong form
      {"\xED\xA0\x80", "", "\\xED", 0},      // a surrogate
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    const platform::Windows1252Text converted = platform::Windows1252FromUtf8(c.utf8);
    EXPECT_EQ(converted.text, c.text) << c.utf8;
    EXPECT_EQ(converted.refused, c.refused) << c.utf8;
    EXPECT_EQ(converted.refusedCodePoint, c.codePoint) << c.utf8;
  }
}

TEST(Ansi, PutsAQuestionMarkForWhatHasNoByteAndGoesOn) {
  EXPECT_EQ(platform::Ansi("l\u00e4sst sich nicht \u00f6ffnen"),
            "l\xE4sst sich nicht \xF6"
            "ffnen");
  EXPECT_EQ(platform::Ansi("/home/\u2192/a\xFF"
                           "b"),
            "/home/?/a?b");
}

TEST(Utf8FromWindows1252, IsTheWayBackForATerminal) {
  EXPECT_EQ(platform::Utf8FromWindows1252("Kabel \xE4 \x80 \x81."), "Kabel \u00e4 \u20ac \ufffd.");
}

}  // namespace
