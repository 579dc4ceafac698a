/*
 * Fakes the German keyboard layout from one list of keys. MakeTables builds, at compile time,
 * tables indexed by virtual key that hold the characters, dead flags and scan codes, plus a
 * reverse table from character to key and shift state. Every lookup reads only those tables.
 * Letters come from a loop, the other keys from CharacterKeys, and scan codes the list lacks come
 * from the US fake.
 */
#include "tests/fakes/de_layout.h"

#include <array>

#include "tests/fakes/us_layout.h"

namespace fakes::de_layout {
namespace {

struct Key {
  BYTE vk;
  BYTE scan;
  char plain;
  char shifted;
  char altGr;  // '\0': none
  bool dead = false;
};

// Every key of the layout that types a character, but the letters.
constexpr Key CharacterKeys[] = {
    {0xDC, 0x29, '^', '\xB0', '\0', true},                                  // ^ (dead), °
    {0x31, 0x02, '1', '!', '\0'},          {0x32, 0x03, '2', '"', '\xB2'},  // ²
    {0x33, 0x04, '3', '\xA7', '\xB3'},                                      // §, ³
    {0x34, 0x05, '4', '$', '\0'},          {0x35, 0x06, '5', '%', '\0'},
    {0x36, 0x07, '6', '&', '\0'},          {0x37, 0x08, '7', '/', '{'},
    {0x38, 0x09, '8', '(', '['},           {0x39, 0x0A, '9', ')', ']'},
    {0x30, 0x0B, '0', '=', '}'},           {0xDB, 0x0C, '\xDF', '?', '\\'},     // ß
    {0xDD, 0x0D, '\xB4', '`', '\0', true},                                      // ´ and ` (dead)
    {0xBA, 0x1A, '\xFC', '\xDC', '\0'},                                         // ü Ü
    {0xBB, 0x1B, '+', '*', '~'},           {0xC0, 0x27, '\xF6', '\xD6', '\0'},  // ö Ö
    {0xDE, 0x28, '\xE4', '\xC4', '\0'},                                         // ä Ä
    {0xBF, 0x2B, '#', '\'', '\0'},         {0xE2, 0x56, '<', '>', '|'},
    {0xBC, 0x33, ',', ';', '\0'},          {0xBE, 0x34, '.', ':', '\0'},
    {0xBD, 0x35, '-', '_', '\0'},          {0x20, 0x39, ' ', ' ', '\0'},
};

struct Tables {
  std::array<SHORT, 256> keyScan{};
  std::array<char, 256> plain{};
  std::array<char, 256> shifted{};
  std::array<char, 256> altGr{};
  std::array<bool, 256> dead{};
  std::array<BYTE, 256> scan{};
};

constexpr Tables MakeTables() {
  Tables t;
  for (auto& k : t.keyScan) k = -1;
  auto add = [&t](const Key& k) {
    t.plain[k.vk] = k.plain;
    t.shifted[k.vk] = k.shifted;
    t.altGr[k.vk] = k.altGr;
    t.dead[k.vk] = k.dead;
    t.scan[k.vk] = k.scan;
    // Later keys overwrite earlier ones, so a character that two keys type maps to the one added
    // last. The high byte holds the shift state, 0x01 for Shift and 0x06 for Ctrl+Alt (AltGr), and
    // -1 stays wherever no key types the character.
    t.keyScan[static_cast<unsigned char>(k.plain)] = static_cast<SHORT>(k.vk);
    // Without this check the space key, whose shifted character is also a space, would map to
    // Shift+space.
    if (k.shifted != k.plain) {
      t.keyScan[static_cast<unsigned char>(k.shifted)] = static_cast<SHORT>(0x0100 | k.vk);
    }
    if (k.altGr != '\0') {
      t.keyScan[static_cast<unsigned char>(k.altGr)] = static_cast<SHORT>(0x0600 | k.vk);
    }
  };
  for (int i = 0; i < 26; ++i) {
    const auto vk = static_cast<BYTE>(0x41 + i);
    const char altGr = vk == 'Q' ? '@' : vk == 'E' ? '\x80' : vk == 'M' ? '\xB5' : '\0';  // € µ
    // Letters get scan code 0, so ScanCodeOf takes their scan codes from the US layout.
    add({vk, 0, static_cast<char>('a' + i), static_cast<char>('A' + i), altGr});
  }
  for (const Key& k : CharacterKeys) add(k);
  return t;
}

constexpr Tables tables = MakeTables();

}  // namespace

SHORT KeyScanOf(char ch) {
  return tables.keyScan[static_cast<unsigned char>(ch)];
}

BYTE ScanCodeOf(BYTE vk) {
  if (vk == 'Y') return 0x2C;  // where US has Z
  if (vk == 'Z') return 0x15;  // where US has Y
  return tables.scan[vk] != 0 ? tables.scan[vk] : us_layout::ScanCodeOf(vk);
}

UINT CharacterCodeOf(BYTE vk) {
  const auto plain = static_cast<unsigned char>(tables.plain[vk]);
  if (plain == 0) return 0;
  // Lower-case letters are reported in upper case, so the A key gives 0x41; a dead key such as
  // 0xDC, which types '^', also gets the top bit set.
  const UINT code = plain >= 'a' && plain <= 'z' ? plain - 'a' + 'A' : plain;
  return tables.dead[vk] ? code | 0x80000000u : code;
}

char CharacterOf(BYTE vk, bool shift, bool altGr) {
  if (vk == 0x0D) return '\n';
  if (vk == 0x09) return '\t';
  // A dead key types nothing by itself, even with AltGr.
  if (tables.dead[vk]) return '\0';
  if (altGr) return tables.altGr[vk];
  return shift ? tables.shifted[vk] : tables.plain[vk];
}

bool IsDeadKey(BYTE vk) {
  return tables.dead[vk];
}

}  // namespace fakes::de_layout
