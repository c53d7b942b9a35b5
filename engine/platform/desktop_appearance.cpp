/*
 * Makes one blocking call on the user's session bus and narrows the reply to a ColorScheme; a
 * build without TESSERA_HAVE_SDBUS answers nullopt at once.
 */
#include "engine/platform/desktop_appearance.h"

#include <cstdint>

#ifdef TESSERA_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

namespace engine {

std::optional<ColorScheme> portalColorScheme() {
#ifdef TESSERA_HAVE_SDBUS
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    sd_bus_unref(bus);
    return std::nullopt;
  }
  sd_bus_set_method_call_timeout(bus, 500 * 1000);  // microseconds
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::optional<ColorScheme> out;
  if (sd_bus_call_method(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                         "org.freedesktop.portal.Settings", "Read", &error, &reply, "ss", "org.freedesktop.appearance",
                         "color-scheme") >= 0) {
    // Read answers a variant holding the value; older portals wrap it in a second variant.
    char type = 0;
    const char* contents = nullptr;
    int depth = 0;
    // After each peek, type describes the next unread value. A reply v(v(u 1)) enters two
    // variants, stops at 'u' and gives Dark; after three levels type is still 'v', so nothing is
    // read.
    while (depth < 3 && sd_bus_message_peek_type(reply, &type, &contents) > 0 && type == 'v' &&
           sd_bus_message_enter_container(reply, 'v', contents) > 0)
      ++depth;
    std::uint32_t v = 0;
    // Values above 2 have no enumerator, so they leave out empty.
    if (type == 'u' && sd_bus_message_read_basic(reply, 'u', &v) > 0 && v <= 2) out = static_cast<ColorScheme>(v);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return out;
#else
  return std::nullopt;
#endif
}

}  // namespace engine
