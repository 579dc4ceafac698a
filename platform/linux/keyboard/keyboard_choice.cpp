/*
 * Chooses, opens and reports the keyboard output the program types through. PlanKeyboard picks a
 * table entry, and its callers supply the Wayland test and the availability test. ChooseKeyboard
 * compiles any --layout keymap first, plans, opens the chosen output, and on failure may retry
 * once through the portal. It prints the result and keeps it in chosenLine for ChosenKeyboardLine.
 */
#include "platform/linux/keyboard/keyboard_choice.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

#include "platform/linux/keyboard/keymaps.h"

namespace platform::linux_backend {

KeyboardPlan PlanKeyboard(const KeyboardRequest& request,
                          const std::function<bool()>& waylandSession,
                          const std::function<bool(const OutputEntry&)>& available) {
  // The returned entries are walked in table order, so earlier entries win and the last is the
  // last resort.
  const auto outputs = KeyboardOutputs();
  KeyboardPlan plan;
  // An explicit name skips both tests; an unknown name yields a null output, which ChooseKeyboard
  // reports.
  if (!request.output.empty()) {
    plan.output = FindKeyboardOutput(request.output);
    return plan;
  }
  plan.output = &outputs.back();
  if (!waylandSession()) return plan;
  // Entries without a test are taken as they come and their test is never called; the loop stops
  // at the first pass. Example: A and B both have tests that fail, and C has none, so C is chosen.
  for (const OutputEntry& entry : outputs) {
    if (entry.available == nullptr || available(entry)) {
      plan.output = &entry;
      break;
    }
  }
  // Only when the choice fell to an entry with no test are the tested entries listed; with A, B
  // and C above, unreached becomes "A, B" (no leading separator on the first name).
  if (plan.output->available == nullptr) {
    for (const OutputEntry& entry : outputs) {
      if (entry.available == nullptr) continue;
      plan.unreached += std::string(plan.unreached.empty() ? "" : ", ") + entry.name;
    }
  }
  return plan;
}

const OutputEntry* FallBackToPortal(const KeyboardRequest& request, const OutputEntry& failed,
                                    const std::function<bool(const OutputEntry&)>& available) {
  const OutputEntry* portal = FindKeyboardOutput("portal");
  // The pointer comparison relies on failed being an entry of the same table: only entries placed
  // before the portal fall back, so a failed portal or a later entry gives nullptr.
  if (!request.output.empty() || portal == nullptr || &failed >= portal) return nullptr;
  return available(*portal) ? portal : nullptr;
}

std::string KeyboardLine(const OutputEntry& output, const std::string& keymapName,
                         const std::string& keymapSource) {
  return std::string("zym-usb: typing through ") + output.description + " by the keymap \"" +
         keymapName + "\" (" + keymapSource + ")";
}

namespace {
// Set once by ChooseKeyboard on success and read through ChosenKeyboardLine; stays empty if the
// choice fails.
std::string chosenLine;
}  // namespace

const std::string& ChosenKeyboardLine() {
  return chosenLine;
}

std::unique_ptr<LinuxKeyboard> ChooseKeyboard(const KeyboardRequest& request, std::string* error,
                                              std::string* unreached) {
  NamedKeymap named;
  // A named layout is compiled before any output is tried, so a misspelt layout fails without
  // opening anything.
  if (!request.layout.empty()) {
    named.name = LayoutName(request.layout, request.variant);
    named.keymap = KeymapFromNames(request.layout, request.variant);
    if (!named.keymap) {
      *error = "xkbcommon knows no keyboard layout \"" + named.name + "\"";
      return nullptr;
    }
  }
  OutputContext context(std::move(named));
  // Captures context by reference, so it must not outlive this call; PlanKeyboard and
  // FallBackToPortal use it only here.
  const auto available = [&](const OutputEntry& entry) { return entry.available(context); };
  const KeyboardPlan plan = PlanKeyboard(request, OutputContext::WaylandSessionHere, available);
  // Null only when --keyboard named no entry, since the automatic plan always ends on the table's
  // last entry.
  if (plan.output == nullptr) {
    *error = "no keyboard output \"" + request.output + "\"";
    return nullptr;
  }
  // Copied before the open, so the caller learns of unreached windows even when the open fails
  // below.
  if (unreached != nullptr) *unreached = plan.unreached;

  const OutputEntry* output = plan.output;
  OpenedOutput opened = output->open(context, error);
  if (!opened.output) {
    output = FallBackToPortal(request, *output, available);
    if (output == nullptr) return nullptr;
    // Names the entry that failed (plan.output, not output) with the first open's error, then
    // clears error so a second failure reports only its own reason.
    std::fprintf(stderr,
                 "zym-usb: %s cannot type here (%s); typing through the desktop portal instead\n",
                 plan.output->name, error->c_str());
    error->clear();
    opened = output->open(context, error);
    if (!opened.output) return nullptr;
  }
  if (!opened.keymap) {
    *error = "the keymap to type by is unknown: name it with --layout LAYOUT[:VARIANT]";
    return nullptr;
  }

  // The layout index comes from the opened output; a null name is shown as "?".
  const char* name = xkb_keymap_layout_get_name(opened.keymap.get(), opened.layout);
  const std::string line =
      KeyboardLine(*output, name != nullptr ? name : "?", opened.keymapSource);
  std::fprintf(stderr, "%s\n", line.c_str());
  // Drops everything up to the first space, the program's prefix, keeping "typing through ...".
  chosenLine = line.substr(line.find(' ') + 1);
  return std::make_unique<LinuxKeyboard>(std::move(opened));
}

}  // namespace platform::linux_backend
