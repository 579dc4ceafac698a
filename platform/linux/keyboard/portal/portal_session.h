// The desktop portal's remote desktop (org.freedesktop.portal.RemoteDesktop,
// version 2) on the session bus: zym-usb's application id registered where
// the portal takes it, a session that asks for the keyboard alone and keeps
// the permission until the user revokes it, and the libei connection the
// desktop hands over for it. Every call of one session runs on the thread
// that owns it.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/application_id.h"
#include "platform/linux/keyboard/portal/portal_permission.h"

namespace platform::linux_backend {

// Whether the session bus has the portal's remote desktop with libei
// connections (version 2) and keyboards.
bool RemoteDesktopPortalOffered();

class PortalSession final : public PortalStarter {
 public:
  // The portal's connection; nullptr with the reason in *error.
  static std::unique_ptr<PortalSession> Connect(std::string* error);
  ~PortalSession() override;

  // Runs until the desktop answers: the dialog waits for its user.
  StartResult Start(const std::string& restoreToken) override;
  // The libei connection of the started session; -1 with the reason in *error.
  int ConnectToEis(std::string* error);
  // Ends the session (none: nothing).
  void Close();

  bool Started() const { return !session_.empty(); }
  // Called from Process when the desktop closed the session.
  void OnClosed(std::function<void()> closed) { closed_ = std::move(closed); }
  // The bus connection's file descriptor and the events to wait for, and the
  // handling of what came; false when the bus broke.
  int Fd() const;
  short Events() const;
  bool Process();
  sd_bus* Bus() const { return bus_; }

 private:
  explicit PortalSession(sd_bus* bus) : bus_(bus) {}
  void Register();
  // One request of the portal (CreateSession, SelectDevices, Start): its
  // Response's code and results, read by read; false with *error when the
  // call itself failed.
  using Appender = std::function<int(sd_bus_message*)>;
  using Reader = std::function<void(const std::string& key, sd_bus_message* variant)>;
  bool Request(const char* method, const Appender& arguments, const Appender& options,
               unsigned* response, const Reader& read, std::string* error);
  static int OnSessionClosed(sd_bus_message* message, void* data, sd_bus_error*);

  sd_bus* bus_;
  std::string session_;
  sd_bus_slot* closedSlot_ = nullptr;
  unsigned requests_ = 0;
  std::function<void()> closed_;
};

}  // namespace platform::linux_backend
