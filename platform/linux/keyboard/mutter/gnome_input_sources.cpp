#include "platform/linux/keyboard/mutter/gnome_input_sources.h"

#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::linux_backend {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.input-sources";
// gnome-shell's keymap: the XKB limit of four layouts, one kept for the
// locale's layout.
constexpr std::uint32_t kSourcesPerKeymap = 3;

std::vector<InputSource> ReadSources(GSettings* settings, const char* key) {
  std::vector<InputSource> sources;
  GVariant* value = g_settings_get_value(settings, key);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(ss)"))) {
    GVariantIter iter;
    g_variant_iter_init(&iter, value);
    const char* type = nullptr;
    const char* id = nullptr;
    while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) sources.push_back({type, id});
  }
  g_variant_unref(value);
  return sources;
}

// GSettings tells its changes in the main context it was made in: here one
// of the thread's own, so that nothing depends on the application's loop.
class SettingsThread final : public GnomeInputSources {
 public:
  explicit SettingsThread(GSettingsSchema* schema) : schema_(schema) {
    thread_ = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait(lock, [this] { return loop_ != nullptr; });
  }

  ~SettingsThread() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      g_main_context_invoke(context_, &SettingsThread::Quit, loop_);
    }
    thread_.join();
    g_settings_schema_unref(schema_);
  }

  std::optional<std::uint32_t> ChangedLayout() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!changed_) return std::nullopt;
    changed_ = false;
    return layout_;
  }

 private:
  void Run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GSettings* settings = g_settings_new_full(schema_, nullptr, nullptr);
    g_signal_connect(settings, "changed", G_CALLBACK(&SettingsThread::OnChanged), this);
    Read(settings);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      context_ = context;
      loop_ = loop;
    }
    started_.notify_all();
    g_main_loop_run(loop);
    g_object_unref(settings);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  void Read(GSettings* settings) {
    const std::optional<std::uint32_t> layout =
        InputSourceLayout(ReadSources(settings, "sources"), ReadSources(settings, "mru-sources"));
    if (!layout) return;  // an input method's source: its layout stays as it was
    std::lock_guard<std::mutex> lock(mutex_);
    if (layout_ != layout) changed_ = true;
    layout_ = layout;
  }

  static void OnChanged(GSettings* settings, const char*, gpointer self) {
    static_cast<SettingsThread*>(self)->Read(settings);
  }

  static gboolean Quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }

  GSettingsSchema* schema_;
  std::mutex mutex_;
  std::condition_variable started_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::optional<std::uint32_t> layout_;
  bool changed_ = false;
  std::thread thread_;
};

class InputSourceReceiver final : public KeyReceiver {
 public:
  InputSourceReceiver(std::shared_ptr<KeyReceiver> receiver, KeymapPtr keymap,
                      std::unique_ptr<GnomeInputSources> sources)
      : receiver_(std::move(receiver)), keymap_(std::move(keymap)), sources_(std::move(sources)) {}

  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    std::uint32_t reported = 0;
    KeymapPtr changed = receiver_->ChangedKeymap(&reported);
    const std::optional<std::uint32_t> source = sources_->ChangedLayout();
    if (!changed && !source) return nullptr;
    if (changed) keymap_.reset(xkb_keymap_ref(changed.get()));
    if (source) layout_ = *source;
    // The compositor's keymap may lag behind the settings by a moment.
    const std::uint32_t layouts = xkb_keymap_num_layouts(keymap_.get());
    *layout = layout_ < layouts ? layout_ : 0;
    return KeymapPtr(xkb_keymap_ref(keymap_.get()));
  }

  unsigned LockedModifiers() override { return receiver_->LockedModifiers(); }
  void LockModifiers(unsigned mask, unsigned values) override {
    receiver_->LockModifiers(mask, values);
  }
  bool ScrollLockOn() override { return receiver_->ScrollLockOn(); }
  bool HeldElsewhere(XkbKeycode keycode) override { return receiver_->HeldElsewhere(keycode); }

 private:
  std::shared_ptr<KeyReceiver> receiver_;
  KeymapPtr keymap_;
  std::unique_ptr<GnomeInputSources> sources_;
  std::uint32_t layout_ = 0;
};

bool SameSource(const InputSource& a, const InputSource& b) {
  return a.type == b.type && a.id == b.id;
}

}  // namespace

std::optional<std::uint32_t> InputSourceLayout(const std::vector<InputSource>& sources,
                                               const std::vector<InputSource>& mostRecent) {
  if (sources.empty()) return std::nullopt;
  const InputSource* current = &sources.front();
  for (const InputSource& recent : mostRecent) {
    auto found = std::find_if(sources.begin(), sources.end(),
                              [&](const InputSource& s) { return SameSource(s, recent); });
    if (found != sources.end()) {
      current = &*found;
      break;
    }
  }
  std::vector<std::string> layouts;  // the distinct layouts, in order
  for (const InputSource& source : sources) {
    // Where an input method's layout falls is not known here.
    if (source.type != "xkb") return std::nullopt;
    if (std::find(layouts.begin(), layouts.end(), source.id) == layouts.end())
      layouts.push_back(source.id);
    if (&source == current) break;
  }
  const auto index = std::find(layouts.begin(), layouts.end(), current->id) - layouts.begin();
  return static_cast<std::uint32_t>(index) % kSourcesPerKeymap;
}

std::unique_ptr<GnomeInputSources> GnomeInputSources::Follow() {
  GSettingsSchemaSource* installed = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      installed != nullptr ? g_settings_schema_source_lookup(installed, kSchema, TRUE) : nullptr;
  if (schema == nullptr) return nullptr;
  return std::make_unique<SettingsThread>(schema);
}

std::shared_ptr<KeyReceiver> FollowInputSources(std::shared_ptr<KeyReceiver> receiver,
                                                KeymapPtr keymap,
                                                std::unique_ptr<GnomeInputSources> sources) {
  return std::make_shared<InputSourceReceiver>(std::move(receiver), std::move(keymap),
                                               std::move(sources));
}

}  // namespace platform::linux_backend
