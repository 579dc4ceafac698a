#include "platform/linux/keyboard_fault.h"

#include "platform/windows_1252.h"

namespace platform::linux_backend {

ZYMUSB::StartupFault KeyboardFault(const KeyboardRequest& request, const std::string& error) {
  std::string mend;
  const auto add = [&mend](const char* text) {
    mend += Ansi(mend.empty() ? "Abhilfe: " : ", oder ") + Ansi(text);
  };
  if (!request.layout.empty())
    add("das Tastaturlayout von --layout prüfen (etwa de, us, fr oder de:nodeadkeys) oder "
        "--layout weglassen");
  if (!request.output.empty())
    add("eine andere Ausgabe mit --keyboard wählen (zym-usb --help nennt alle) oder --keyboard "
        "weglassen");
  if (mend.empty())
    add("zym-usb auf einem Desktop starten, an dem man angemeldet ist, oder eine Ausgabe mit "
        "--keyboard wählen (zym-usb --help nennt alle)");
  return {Ansi(error), Ansi("zym-usb kann nicht starten: es findet keinen Weg zu tippen."),
          mend + '.', ""};
}

}  // namespace platform::linux_backend
