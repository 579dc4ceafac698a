/*
 * Builds at compile time the US-layout tables behind the fake keyboard and serves four lookups
 * from them. Characters map to a VkKeyScan value, with the virtual key in the low byte and 0x01 in
 * the high byte when Shift is needed. Virtual keys map to their plain and shifted characters and
 * to a scan code. Only letters a–z and the keys in CharacterKeys type characters; every other slot
 * is 0 or -1.
 */
#include "tests/fakes/us_layout.h"

#include <array>

namespace fakes::us_layout {
namespace {

struct Key {
  BYTE vk;
  char plain;
  char shifted;
};

// Every key of the US layout that types a character.
constexpr Key CharacterKeys[] = {
    {0x20, ' ', ' '}, {0x30, '0', ')'},  {0x31, '1', '!'}, {0x32, '2', '@'}, {0x33, '3', '#'},
    {0x34, '4', '$'}, {0x35, '5', '%'},  {0x36, '6', '^'}, {0x37, '7', '&'}, {0x38, '8', '*'},
    {0x39, '9', '('}, {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
    {0xBE, '.', '>'}, {0xBF, '/', '?'},  {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'},
    {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};

struct Tables {
  std::array<SHORT, 256> keyScan{};
  std::array<char, 256> plain{};
  std::array<char, 256> shifted{};
};

constexpr Tables MakeTables() {
  Tables t;
  // Every character no key types answers -1, e.g. '\n' or any byte from 0x80.
  for (auto& k : t.keyScan) k = -1;
  auto add = [&t](BYTE vk, char plain, char shifted) {
    t.plain[vk] = plain;
    t.shifted[vk] = shifted;
    t.keyScan[static_cast<unsigned char>(plain)] = static_cast<SHORT>(vk);
    // Keys whose shifted character equals the plain one, such as space, would otherwise overwrite
    // 0x20 with 0x0120. For other keys, '1' maps to 0x31 and '!' to 0x0131.
    if (shifted != plain) {
      t.keyScan[static_cast<unsigned char>(shifted)] = static_cast<SHORT>(0x0100 | vk);
    }
  };
  // Virtual keys 0x41–0x5A: 'a' maps to 0x41 and 'A' to 0x0141.
  for (int i = 0; i < 26; ++i) {
    add(static_cast<BYTE>(0x41 + i), static_cast<char>('a' + i), static_cast<char>('A' + i));
  }
  for (const Key& k : CharacterKeys) add(k.vk, k.plain, k.shifted);
  return t;
}

constexpr Tables tables = MakeTables();

constexpr std::array<BYTE, 256> MakeScanCodes() {
  std::array<BYTE, 256> s{};
  const char* row1 = "QWERTYUIOP";
  const char* row2 = "ASDFGHJKL";
  const char* row3 = "ZXCVBNM";
  // Letter virtual keys equal their uppercase ASCII codes, so the row strings index directly, e.g.
  // 'Q' (0x51) gets 0x10 and 'A' gets 0x1E.
  for (int i = 0; row1[i] != '\0'; ++i) s[static_cast<unsigned char>(row1[i])] = 0x10 + i;
  for (int i = 0; row2[i] != '\0'; ++i) s[static_cast<unsigned char>(row2[i])] = 0x1E + i;
  for (int i = 0; row3[i] != '\0'; ++i) s[static_cast<unsigned char>(row3[i])] = 0x2C + i;
  // Digits 1–9 get 0x02–0x0A, and 0 follows 9 with 0x0B.
  for (int i = 1; i <= 9; ++i) s[0x30 + i] = static_cast<BYTE>(0x01 + i);  // 1..9
  s[0x30] = 0x0B;                                                          // 0
  for (int i = 0; i < 10; ++i) s[0x70 + i] = static_cast<BYTE>(0x3B + i);  // F1..F10
  s[0x7A] = 0x57;                                                          // F11
  s[0x7B] = 0x58;                                                          // F12
  for (int i = 0; i < 4; ++i) s[0x7C + i] = static_cast<BYTE>(0x64 + i);   // F13..F16
  const BYTE numpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (int i = 0; i < 10; ++i) s[0x60 + i] = numpad[i];
  const std::pair<BYTE, BYTE> others[] = {
      {0x03, 0x46},  // Break (Control+Scroll Lock)
      {0x08, 0x0E}, {0x09, 0x0F}, {0x0C, 0x4C}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D},
      {0x12, 0x38}, {0x13, 0x45}, {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39}, {0x21, 0x49},
      {0x22, 0x51}, {0x23, 0x4F}, {0x24, 0x47}, {0x25, 0x4B}, {0x26, 0x48}, {0x27, 0x4D},
      {0x28, 0x50}, {0x2C, 0x54}, {0x2D, 0x52}, {0x2E, 0x53}, {0x5B, 0x5B}, {0x5C, 0x5C},
      {0x5D, 0x5D}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53}, {0x6F, 0x35},
      {0x90, 0x45}, {0x91, 0x46}, {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x1D},
      {0xA4, 0x38}, {0xA5, 0x38}, {0xBA, 0x27}, {0xBB, 0x0D}, {0xBC, 0x33}, {0xBD, 0x0C},
      {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29}, {0xDB, 0x1A}, {0xDC, 0x2B}, {0xDD, 0x1B},
      {0xDE, 0x28},
  };
  // Keys not set anywhere keep scan code 0.
  for (const auto& [vk, scan] : others) s[vk] = scan;
  return s;
}

constexpr std::array<BYTE, 256> scanCodes = MakeScanCodes();

}  // namespace

SHORT KeyScanOf(char ch) {
  return tables.keyScan[static_cast<unsigned char>(ch)];
}

BYTE ScanCodeOf(BYTE vk) {
  return scanCodes[vk];
}

UINT CharacterCodeOf(BYTE vk) {
  const auto plain = static_cast<unsigned char>(tables.plain[vk]);
  // Letters come back uppercase, e.g. vk 0x41 gives 'A'. A key with no character gives 0.
  return plain >= 'a' && plain <= 'z' ? plain - 'a' + 'A' : plain;
}

char CharacterOf(BYTE vk, bool shift) {
  // Enter and Tab have no table entries, so they are answered first. Other keys without a
  // character give '\0'.
  if (vk == 0x0D) return '\n';
  if (vk == 0x09) return '\t';
  return shift ? tables.shifted[vk] : tables.plain[vk];
}

}  // namespace fakes::us_layout
