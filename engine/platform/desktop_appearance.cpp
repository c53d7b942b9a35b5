#include "engine/platform/desktop_appearance.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "engine/core/log.h"

#ifdef TESSERA_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

namespace engine {
namespace {

#ifdef TESSERA_HAVE_SDBUS
std::uint64_t nowMicros() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

enum class Pumped { Done, Failed, TimedOut };

// Runs the connection's work until `done` says so, the connection fails or `end` (nowMicros)
// passes. sd-bus's own calls wait for the handshake without a limit; this never does.
template <typename Done>
Pumped pumpUntil(sd_bus* bus, std::uint64_t end, Done done) {
  for (;;) {
    if (done()) return Pumped::Done;
    const int r = sd_bus_process(bus, nullptr);
    if (r < 0) return Pumped::Failed;
    if (r > 0) continue;
    const std::uint64_t now = nowMicros();
    if (now >= end) return Pumped::TimedOut;
    if (sd_bus_wait(bus, end - now) < 0) return Pumped::Failed;
  }
}

// The user's session bus, connecting but not yet connected (sd_bus_open_user does not wait).
sd_bus* openSessionBus() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

// Closed without flushing: a flush waits for the handshake too.
void closeBus(sd_bus* bus) { sd_bus_close_unref(bus); }

struct PortalReply {
  bool answered = false;
  std::optional<ColorScheme> scheme;
};

int onPortalReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& out = *static_cast<PortalReply*>(userdata);
  out.answered = true;
  if (sd_bus_message_is_method_error(reply, nullptr)) return 0;
  // Read answers a variant holding the value; older portals wrap it in a second variant.
  char type = 0;
  const char* contents = nullptr;
  int depth = 0;
  while (depth < 3 && sd_bus_message_peek_type(reply, &type, &contents) > 0 && type == 'v' &&
         sd_bus_message_enter_container(reply, 'v', contents) > 0)
    ++depth;
  std::uint32_t v = 0;
  if (type == 'u' && sd_bus_message_read_basic(reply, 'u', &v) > 0 && v <= 2) out.scheme = static_cast<ColorScheme>(v);
  return 0;
}
#endif

// Neither sd-bus nor libdbus knows this transport: both refuse it at once, without falling back
// to $XDG_RUNTIME_DIR/bus (which libdbus would try if the variable were only removed) or starting
// a bus of their own.
constexpr const char* kRefusingAddress = "disabled:";

}  // namespace

std::optional<ColorScheme> portalColorScheme() {
#ifdef TESSERA_HAVE_SDBUS
  sd_bus* bus = openSessionBus();
  if (!bus) return std::nullopt;
  const std::uint64_t end = nowMicros() + static_cast<std::uint64_t>(kPortalDeadline.count()) * 1000u;
  PortalReply reply;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_call_method_async(bus, &slot, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                               "org.freedesktop.portal.Settings", "Read", onPortalReply, &reply, "ss",
                               "org.freedesktop.appearance", "color-scheme") >= 0)
    pumpUntil(bus, end, [&] { return reply.answered; });
  sd_bus_slot_unref(slot);
  closeBus(bus);
  return reply.scheme;
#else
  return std::nullopt;
#endif
}

SessionBus probeSessionBus(std::chrono::milliseconds within, std::string* address) {
#ifdef TESSERA_HAVE_SDBUS
  sd_bus* bus = openSessionBus();
  if (!bus) return SessionBus::Absent;
  if (address) {
    const char* a = nullptr;
    if (sd_bus_get_address(bus, &a) >= 0 && a) *address = a;
  }
  const std::uint64_t end = nowMicros() + static_cast<std::uint64_t>(within.count()) * 1000u;
  // Ready once the handshake and the bus's answer to Hello are through. A bus that refuses or
  // drops the connection costs nothing: SDL's own connection fails as fast.
  const Pumped p = pumpUntil(bus, end, [&] { return sd_bus_is_ready(bus) > 0 || sd_bus_is_open(bus) <= 0; });
  const bool ready = p == Pumped::Done && sd_bus_is_ready(bus) > 0;
  closeBus(bus);
  return ready ? SessionBus::Answers : p == Pumped::TimedOut ? SessionBus::Silent : SessionBus::Absent;
#else
  (void)within;
  (void)address;
  return SessionBus::Absent;
#endif
}

bool avoidSilentSessionBus() {
  std::string address;
  if (probeSessionBus(kSessionBusDeadline, &address) != SessionBus::Silent) return false;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kRefusingAddress, 1);
  log("session bus: " + address + " does not answer within " + std::to_string(kSessionBusDeadline.count()) +
      " ms; running without it (night mode \"auto\" follows GTK's settings)");
  return true;
}

}  // namespace engine
