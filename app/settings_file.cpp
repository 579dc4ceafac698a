/*
 * Reads and writes the settings file's INI text. ParseSettings walks the text line by line. It
 * first checks that the bytes are UTF-8 without control characters, then handles comments,
 * sections and NAME = VALUE lines. Every rejected line becomes a SettingsFault with its number and
 * leaves its option unset. FormatSettings writes only the options that given names, quoting a
 * value wherever trimming or quote stripping would change it, so the text reads back to the same
 * options. OptionIndex and SettingName map an option bit to its slot in lineOf and to its name in
 * the file.
 */
#include "app/settings_file.h"

#include <cstdio>

#include "platform/windows_1252.h"

namespace ZYMUSB {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Section = "zym-usb";

// These are the options a file may name; OptionSerial is not among them, so a file naming it gets
// an unknown-option fault.
constexpr OptionBit AllOptions[] = {OptionBefore, OptionAfter, OptionLog, OptionDecimalPoint,
                                    OptionReconnect};

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == text.npos) return {};
  // Cuts spaces and tabs at both ends; a line of blanks alone gives the empty view.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters fold, so names match without regard to locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// What is wrong with the line's bytes as text, or "".
std::string TextFault(std::string_view line) {
  const platform::Windows1252Text asText = platform::Windows1252FromUtf8(line);
  // A refusal with no code point is taken as bytes that are not UTF-8; the byte reported is the
  // one at the converted text's length.
  if (!asText.refused.empty() && asText.refusedCodePoint == 0) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned char>(line[asText.text.size()]));
    return std::string("the byte ") + byte + " is not UTF-8 text";
  }
  for (const char c : line) {
    const auto code = static_cast<unsigned char>(c);
    // Tab is the only control character allowed; a CR at the end has already been cut by the
    // caller.
    if ((code < 32 && c != '\t') || code == 127) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X", code);
      return std::string("the control character ") + text + " is no text";
    }
  }
  return "";
}

// yes/no as a person may write it; false in *known for anything else.
bool ReadYesNo(std::string_view value, bool* known) {
  *known = true;
  for (const char* yes : {"yes", "true", "on", "1", "ja"})
    if (EqualsIgnoringCase(value, yes)) return true;
  for (const char* no : {"no", "false", "off", "0", "nein"})
    if (EqualsIgnoringCase(value, no)) return false;
  *known = false;
  // An unknown word gives false with *known false, so the caller can tell no from unreadable.
  return false;
}

bool NeedsQuotes(std::string_view value) {
  // These are the values the parser would change: blanks at either end would be trimmed, an empty
  // value would vanish, and a leading quote would be stripped. For example, "x" is written as
  // ""x"" and read back as "x".
  return value.empty() || value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
         value.back() == '\t' || value.front() == '"';
}

}  // namespace

std::size_t OptionIndex(OptionBit bit) {
  std::size_t index = 0;
  // Counts right shifts down to the lowest bit, for a single-bit value: 1 gives 0, and 4 gives 2.
  for (unsigned b = bit; b > 1; b >>= 1) ++index;
  return index;
}

const char* SettingName(OptionBit bit) {
  switch (bit) {
    case OptionBefore:
      return "before";
    case OptionAfter:
      return "after";
    case OptionLog:
      return "log";
    case OptionDecimalPoint:
      return "decimal-point";
    case OptionReconnect:
      return "reconnect";
    case OptionSerial:  // one run's choice of cable, never saved
      break;
  }
  return "";
}

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings parsed;
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  bool inSection = true;  // lines before any section are the program's
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == text.npos ? std::string_view() : text.substr(end + 1);
    // Cuts the CR of a CR LF ending; a last line without LF is read too.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto fault = [&](std::string what) {
      parsed.faults.push_back({number, std::move(what)});
    };

    if (std::string problem = TextFault(line); !problem.empty()) {
      fault(std::move(problem));
      continue;
    }
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        fault("a section \"" + std::string(line) + "\" without its \"]\"");
        // After a broken header, the lines up to the next good header are skipped.
        inSection = false;
        continue;
      }
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      // An unknown section turns reading off until a [zym-usb] header appears.
      inSection = EqualsIgnoringCase(name, Section);
      if (!inSection) fault("unknown section [" + std::string(name) + "]; its lines are not read");
      continue;
    }
    if (!inSection) continue;

    const auto equals = line.find('=');
    if (equals == line.npos) {
      fault("\"" + std::string(line) + "\" is not NAME = VALUE");
      continue;
    }
    const std::string_view name = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    // Only one matching pair of quotes is removed, after trimming, so blanks inside them stay.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);

    OptionBit bit{};
    bool known = false;
    for (const OptionBit candidate : AllOptions) {
      if (EqualsIgnoringCase(name, SettingName(candidate))) {
        bit = candidate;
        known = true;
      }
    }
    if (!known) {
      fault("unknown option \"" + std::string(name) + "\"");
      continue;
    }
    const std::size_t index = OptionIndex(bit);
    // The first line naming an option holds; later ones are faults.
    if ((parsed.options.given & bit) != 0) {
      fault(std::string(SettingName(bit)) + " given twice (line " +
            std::to_string(parsed.lineOf[index]) + " holds)");
      continue;
    }

    Options& options = parsed.options;
    if (bit == OptionDecimalPoint || bit == OptionReconnect) {
      bool yesNo = false;
      const bool on = ReadYesNo(value, &yesNo);
      if (!yesNo) {
        fault(std::string(SettingName(bit)) + " \"" + std::string(value) +
              "\" is neither yes nor no");
        continue;
      }
      (bit == OptionDecimalPoint ? options.decimalPoint : options.reconnect) = on;
    } else if (bit == OptionLog) {
      // The log path is kept as written, in UTF-8.
      options.logPath = value;
    } else {
      // Key strings are stored in Windows-1252; a character with no byte there rejects the whole
      // line.
      const platform::Windows1252Text keys = platform::Windows1252FromUtf8(value);
      if (!keys.refused.empty()) {
        char codePoint[16];
        std::snprintf(codePoint, sizeof codePoint, "U+%04X",
                      static_cast<unsigned>(keys.refusedCodePoint));
        fault(std::string(SettingName(bit)) + " \"" + std::string(value) + "\": the character " +
              codePoint + " \"" + keys.refused +
              "\" cannot be typed: zym-usb types the characters of Windows-1252");
        continue;
      }
      (bit == OptionBefore ? options.before : options.after) = keys.text;
    }
    // Reached only for a value that was read, so given and lineOf name exactly the accepted lines.
    options.given |= bit;
    parsed.lineOf[index] = number;
  }
  return parsed;
}

std::string FormatSettings(const Options& options, std::string_view lineEnd) {
  std::string text;
  const auto line = [&](std::string_view content) {
    text += content;
    text += lineEnd;
  };
  line("; zym-usb's settings, saved by its dialog \"Einstellungen\". One option a line,");
  line("; named as on the command line (zym-usb --help); the command line wins over them.");
  line("[zym-usb]");
  for (const OptionBit bit : AllOptions) {
    if ((options.given & bit) == 0) continue;
    std::string value;
    switch (bit) {
      case OptionBefore:
        value = platform::Utf8FromWindows1252(options.before);
        break;
      case OptionAfter:
        value = platform::Utf8FromWindows1252(options.after);
        break;
      case OptionLog:
        value = options.logPath;
        break;
      case OptionDecimalPoint:
        value = options.decimalPoint ? "yes" : "no";
        break;
      case OptionReconnect:
        value = options.reconnect ? "yes" : "no";
        break;
      case OptionSerial:
        break;
    }
    if (NeedsQuotes(value)) value = "\"" + value + "\"";
    line(std::string(SettingName(bit)) + " = " + value);
  }
  return text;
}

}  // namespace ZYMUSB
