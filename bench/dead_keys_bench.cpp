// What dead keys cost the layout engine: reading the locale's compose table
// (once a process), learning a layout's sequences (once a keymap), and the
// look-up of one character (each character that needs one).
#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/linux/keyboard/compose_table.h"
#include "platform/linux/keyboard/layout_engine.h"

namespace {

using platform::linux_backend::ComposeTableFor;
using platform::linux_backend::ComposeTablePtr;
using platform::linux_backend::LayoutEngine;

xkb_keymap* Keymap(const char* layout) {
  static xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names = {"evdev", "pc105", layout, "", ""};
  return xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

void BM_ReadComposeTable(benchmark::State& state) {
  for (auto _ : state) {
    ComposeTablePtr table = ComposeTableFor("en_US.UTF-8");
    benchmark::DoNotOptimize(table.get());
  }
}
BENCHMARK(BM_ReadComposeTable)->Unit(benchmark::kMillisecond);

void BM_LearnDeadKeys(benchmark::State& state, const char* layout) {
  xkb_keymap* keymap = Keymap(layout);
  const ComposeTablePtr table = ComposeTableFor("en_US.UTF-8");
  const LayoutEngine engine(keymap, 0);
  for (auto _ : state) {
    LayoutEngine learning = engine;
    learning.LearnDeadKeys(table.get());
    benchmark::DoNotOptimize(learning.ForCodePointByDeadKey(U'^'));
  }
  xkb_keymap_unref(keymap);
}
BENCHMARK_CAPTURE(BM_LearnDeadKeys, de, "de")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LearnDeadKeys, fr, "fr")->Unit(benchmark::kMillisecond);

// The look-ups a character behind a dead key takes: by key (none), then by
// dead key.
void BM_CharacterByDeadKey(benchmark::State& state) {
  xkb_keymap* keymap = Keymap("fr");
  const ComposeTablePtr table = ComposeTableFor("en_US.UTF-8");
  LayoutEngine engine(keymap, 0);
  engine.LearnDeadKeys(table.get());
  const char32_t characters[] = {U'ä', U'ê', U'Ö', U'^', U'ÿ', U'Â'};
  std::size_t i = 0;
  for (auto _ : state) {
    const char32_t c = characters[i++ % std::size(characters)];
    benchmark::DoNotOptimize(engine.ForCodePoint(c));
    benchmark::DoNotOptimize(engine.ForCodePointByDeadKey(c));
  }
  xkb_keymap_unref(keymap);
}
BENCHMARK(BM_CharacterByDeadKey);

}  // namespace

BENCHMARK_MAIN();
