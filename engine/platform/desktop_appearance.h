#pragma once
// The desktop's light or dark preference as the XDG desktop portal publishes it
// (org.freedesktop.appearance color-scheme; GNOME 42 and later, KDE), read over the session bus,
// and the guard that keeps a session bus which never answers from holding up a start.
#include <chrono>
#include <optional>
#include <string>

namespace engine {

enum class ColorScheme { NoPreference = 0, Dark = 1, Light = 2 };

// Asks the portal once. The whole exchange (connecting, the bus's handshake and the call) has
// kPortalDeadline, so a stuck bus or portal cannot hold up a start. nullopt, quietly, without a
// session bus, a portal, the setting or an answer of the known shape.
constexpr std::chrono::milliseconds kPortalDeadline{500};
std::optional<ColorScheme> portalColorScheme();

enum class SessionBus { Absent, Answers, Silent };
// Whether the session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus) finishes its
// handshake within `within`. `address` gets the address tried.
SessionBus probeSessionBus(std::chrono::milliseconds within, std::string* address = nullptr);

// Call before SDL starts. SDL connects to the session bus itself when its video or audio starts,
// with no time-out we can set and no switch to skip it: a bus that takes the connection and never
// answers would hold the start for minutes. Such a bus (one that does not answer within
// kSessionBusDeadline) is replaced for this process and its children by an address that refuses
// at once, with one log line; true when that happened.
constexpr std::chrono::milliseconds kSessionBusDeadline{500};
bool avoidSilentSessionBus();

}  // namespace engine
