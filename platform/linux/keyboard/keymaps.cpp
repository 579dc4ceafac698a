/*
 * Compiles xkbcommon keymaps from XKB text or from layout names, turns a keymap back into text,
 * and maps code points to keysyms. Each compile uses a fresh context released on return, while the
 * returned KeymapPtr owns the keymap.
 */
#include "platform/linux/keyboard/keymaps.h"

#include <cstdlib>
#include <memory>

namespace platform::linux_backend {
namespace {

struct ContextUnref {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
// A context of its own for each keymap: a context is not to be shared
// between threads.
using ContextPtr = std::unique_ptr<xkb_context, ContextUnref>;

ContextPtr NewContext() {
  return ContextPtr(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
}

}  // namespace

KeymapPtr KeymapFromText(std::string_view text) {
  if (text.empty()) return nullptr;
  const ContextPtr context = NewContext();
  if (!context) return nullptr;
  return KeymapPtr(xkb_keymap_new_from_buffer(context.get(), text.data(), text.size(),
                                              XKB_KEYMAP_FORMAT_TEXT_V1,
                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
}

KeymapPtr KeymapFromNames(const std::string& layout, const std::string& variant) {
  const ContextPtr context = NewContext();
  if (!context) return nullptr;
  // Null rules, model and options leave them to xkbcommon's defaults; an empty variant selects the
  // layout's default.
  const xkb_rule_names names = {nullptr, nullptr, layout.c_str(), variant.c_str(), nullptr};
  return KeymapPtr(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::string KeymapText(xkb_keymap* keymap) {
  // The string is allocated by xkbcommon and freed here after copying; a null keymap or failed
  // conversion gives "".
  char* text =
      keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string copy = text != nullptr ? text : "";
  std::free(text);
  return copy;
}

std::string LayoutName(const std::string& layout, const std::string& variant) {
  return layout + (variant.empty() ? "" : ":" + variant);
}

xkb_keysym_t CharacterKeysym(char32_t codePoint) {
  // NUL, values beyond U+10FFFF and surrogates have no keysym.
  if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0))
    return xkb_utf32_to_keysym(codePoint);
  // Example: U+00E9 stays 0xE9, and U+2030 becomes 0x01002030.
  return codePoint <= 0xFF ? codePoint : 0x01000000 | codePoint;
}

}  // namespace platform::linux_backend
