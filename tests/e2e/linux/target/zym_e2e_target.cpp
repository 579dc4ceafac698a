// The end-to-end tests' stand-in for the application that has the focus: a
// plain X window that takes the input focus and writes every character it
// receives to a file (Enter as a newline), flushed key by key.
//
//   zym-e2e-target --out FILE [--events FILE] [--ready FILE] [--name NAME]
//                  [--geometry WxH+X+Y] [--plain]
//       --plain:  reads each key with XLookupString alone, no input method, as
//                 xterm, Motif and older X11 programs do
//       --events: one line per key press, "<CLOCK_MONOTONIC ns> <keysym name>"
//       --ready:  created once the window has the focus
//       The window also shows the last lines it received.
//   zym-e2e-target --held-keys
//       prints the keys held down on the server and the modifier state, then ends
//   zym-e2e-target --close WINDOW
//       asks the window to close as a window manager's close button does
//       (WM_DELETE_WINDOW), then ends
//   zym-e2e-target --sync WINDOW TOKEN
//       asks the window to write TOKEN to FILE.sync (FILE of its --out) once
//       it has handled every event the server had for it before this one:
//       then the key events of a program that has ended have all been read
//   zym-e2e-target --clipboard
//       prints the text of the CLIPBOARD selection (UTF-8), nothing when no
//       program holds it
//   zym-e2e-target --focus WINDOW
//       gives the window the focus; when it goes away, the focus follows the
//       pointer (RevertToPointerRoot) instead of falling to the root window
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

namespace {

// The last lines received, drawn in the window so that a screenshot shows them.
class Transcript {
 public:
  void Add(const char* text, int length) {
    lines_.back().append(text, static_cast<size_t>(length));
  }
  void NewLine() {
    lines_.emplace_back();
    while (lines_.size() > 6) lines_.pop_front();
  }
  void Draw(Display* display, Window window, GC gc) const {
    XClearWindow(display, window);
    int y = 18;
    for (const std::string& line : lines_) {
      XDrawString(display, window, gc, 8, y, line.data(), static_cast<int>(line.size()));
      y += 16;
    }
    XFlush(display);
  }

 private:
  std::deque<std::string> lines_{std::string()};
};

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int PrintHeldKeys(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  std::printf("held:");
  for (int code = 0; code < 256; ++code) {
    if ((keys[code / 8] & (1 << (code % 8))) == 0) continue;
    const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
    const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
    std::printf(" %s", name != nullptr ? name : std::to_string(code).c_str());
  }
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  std::printf("\nmods: 0x%02x\nlocked: 0x%02x\n", state.mods, state.locked_mods);
  return 0;
}

constexpr const char* kSyncAtom = "ZYM_E2E_SYNC";

int SyncWindow(Display* display, Window window, long token) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, kSyncAtom, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = token;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int CloseWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int PrintClipboard(Display* display) {
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  if (XGetSelectionOwner(display, clipboard) == None) return 0;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "ZYM_E2E_CLIPBOARD", False);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);  // the owner answers, or refuses with None
    if (event.type != SelectionNotify) continue;
    if (event.xselection.property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      std::fwrite(data, 1, count, stdout);
      XFree(data);
    }
    return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, events, ready, name = "zym-e2e-target";
  int width = 400, height = 120, left = 0, top = 0;
  bool heldKeys = false;
  bool clipboard = false;
  bool plain = false;
  Window closeWindow = 0;
  Window syncWindow = 0;
  long syncToken = 0;
  Window focusWindow = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--held-keys") {
      heldKeys = true;
    } else if (arg == "--clipboard") {
      clipboard = true;
    } else if (arg == "--plain") {
      plain = true;
    } else if (i + 2 < argc && arg == "--sync") {
      syncWindow = static_cast<Window>(std::stoul(argv[++i], nullptr, 0));
      syncToken = std::stol(argv[++i]);
    } else if (i + 1 < argc && arg == "--close") {
      closeWindow = static_cast<Window>(std::stoul(argv[++i], nullptr, 0));
    } else if (i + 1 < argc && arg == "--focus") {
      focusWindow = static_cast<Window>(std::stoul(argv[++i], nullptr, 0));
    } else if (i + 1 < argc && arg == "--out") {
      out = argv[++i];
    } else if (i + 1 < argc && arg == "--events") {
      events = argv[++i];
    } else if (i + 1 < argc && arg == "--ready") {
      ready = argv[++i];
    } else if (i + 1 < argc && arg == "--geometry") {
      if (std::sscanf(argv[++i], "%dx%d+%d+%d", &width, &height, &left, &top) != 4) {
        std::fprintf(stderr, "zym-e2e-target: --geometry WxH+X+Y\n");
        return 2;
      }
    } else if (i + 1 < argc && arg == "--name") {
      name = argv[++i];
    } else {
      std::fprintf(stderr, "zym-e2e-target: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  std::setlocale(LC_ALL, "C.UTF-8");
  XSetLocaleModifiers("@im=none");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zym-e2e-target: cannot open the display\n");
    return 1;
  }
  if (heldKeys) return PrintHeldKeys(display);
  if (clipboard) return PrintClipboard(display);
  if (closeWindow != 0) return CloseWindow(display, closeWindow);
  if (syncWindow != 0) return SyncWindow(display, syncWindow, syncToken);
  if (focusWindow != 0) {
    XSetInputFocus(display, focusWindow, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return 0;
  }
  if (out.empty()) {
    std::fprintf(stderr, "zym-e2e-target: --out FILE is needed\n");
    return 2;
  }
  std::FILE* text = std::fopen(out.c_str(), "wb");
  std::FILE* log = events.empty() ? nullptr : std::fopen(events.c_str(), "w");
  if (text == nullptr || (!events.empty() && log == nullptr)) {
    std::fprintf(stderr, "zym-e2e-target: cannot write the output files\n");
    return 1;
  }

  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), left, top, static_cast<unsigned>(width),
      static_cast<unsigned>(height), 1, BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, name.c_str());
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = left;
  hints.y = top;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XSelectInput(
      display, window,
      KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask | ExposureMask);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  Transcript transcript;
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const Atom syncAtom = XInternAtom(display, kSyncAtom, False);
  XSetWMProtocols(display, window, &deleteWindow, 1);

  // Xlib loads its XKB keymap at the first key lookup and only then asks for
  // the keymap's change notices: a key bound between the two would be missed
  // for good (and once Xlib uses XKB, the server no longer sends the core
  // notice either). Loaded here, before the window can have the focus, as
  // toolkits do at start.
  XkbKeycodeToKeysym(display, 8, 0, 0);
  XIM im = plain ? nullptr : XOpenIM(display, nullptr, nullptr, nullptr);
  XIC ic = im != nullptr ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                     XNClientWindow, window, XNFocusWindow, window, nullptr)
                         : nullptr;
  XMapWindow(display, window);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (XFilterEvent(&event, None)) continue;
    switch (event.type) {
      case MapNotify:
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        break;
      case MappingNotify:
        // As every Xlib client must, for keys bound while it runs.
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      case FocusIn:
        if (!ready.empty()) {
          if (std::FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
          ready.clear();
        }
        break;
      case KeyPress: {
        char buffer[64] = {};
        KeySym sym = NoSymbol;
        int length = 0;
        if (ic != nullptr) {
          Status status = 0;
          length = Xutf8LookupString(ic, &event.xkey, buffer, sizeof buffer - 1, &sym, &status);
          if (status != XLookupChars && status != XLookupBoth) length = 0;
        } else {
          length = XLookupString(&event.xkey, buffer, sizeof buffer - 1, &sym, nullptr);
        }
        if (log != nullptr) {
          const char* symName = XKeysymToString(sym);
          std::fprintf(log, "%lld %s\n", NowNs(), symName != nullptr ? symName : "NoSymbol");
          std::fflush(log);
        }
        if (sym == XK_Return || sym == XK_KP_Enter) {
          std::fputc('\n', text);
          transcript.NewLine();
        } else if (length > 0 && static_cast<unsigned char>(buffer[0]) >= 0x20 &&
                   buffer[0] != 0x7F) {
          std::fwrite(buffer, 1, static_cast<size_t>(length), text);
          transcript.Add(buffer, length);
        }
        std::fflush(text);
        transcript.Draw(display, window, gc);
        break;
      }
      case Expose:
        if (event.xexpose.count == 0) transcript.Draw(display, window, gc);
        break;
      case ClientMessage:
        if (event.xclient.message_type == syncAtom) {
          if (std::FILE* f = std::fopen((out + ".sync").c_str(), "w")) {
            std::fprintf(f, "%ld\n", event.xclient.data.l[0]);
            std::fclose(f);
          }
        } else if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
          return 0;
        }
        break;
      default:
        break;
    }
  }
}
