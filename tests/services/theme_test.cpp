#include "game/services/theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#ifdef TESSERA_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/desktop_appearance.h"
#include "engine/platform/headless_host.h"
#include "tests/studio/studio_fixture.h"
#include "engine/io/player_data.h"
#include "support/scoped_env.h"

namespace game::testing {
namespace {

#ifdef TESSERA_HAVE_SDBUS
// A private session bus (dbus-daemon, started here) with a stand-in for the desktop portal that
// answers Read("org.freedesktop.appearance", "color-scheme") with `scheme`, wrapped as portals do.
class PortalStandIn {
 public:
  // Any step that fails leaves address() empty, which is what a test must check before using the
  // bus. `dir` has to exist, as the daemon's configuration is written there.
  explicit PortalStandIn(const std::filesystem::path& dir, std::uint32_t scheme) : scheme_(scheme) {
    int out[2];
    if (::pipe(out) != 0) return;
    const std::string config = (dir / "bus.conf").string();
    // A socket of its own in /tmp: the test folder's path can be too long for one.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    daemon_ = ::fork();
    // The daemon prints its address to descriptor 1, which is the pipe here. If the exec fails,
    // the child exits, the pipe closes and the parent reads an empty address.
    if (daemon_ == 0) {
      ::dup2(out[1], 1);
      if (int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) ::dup2(quiet, 2);  // its notes on fd limits
      ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address=1", ("--config-file=" + config).c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buf[512] = {};
    std::size_t n = 0;
    // One read may bring just part of the line, so reading goes on to the newline. Waiting for end
    // of file would hang, because the running daemon keeps the pipe open.
    for (ssize_t r; n < sizeof buf - 1 && (r = ::read(out[0], buf + n, sizeof buf - 1 - n)) > 0;) {
      n += static_cast<std::size_t>(r);
      if (std::memchr(buf, '\n', n)) break;
    }
    ::close(out[0]);
    address_ = std::string(buf, n);
    address_ = address_.substr(0, address_.find('\n'));
    // The object is added before the name is requested, so whoever finds the name also finds the
    // Settings interface.
    if (address_.empty() || sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                 kVtable, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0) < 0) {
      address_.clear();
      return;
    }
    // Pending messages are drained before the thread waits. The wait ends after 50 ms (50 * 1000
    // microseconds) at the latest, so a change of stop_ is soon seen.
    serving_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 50 * 1000);
      }
    });
  }
  // The thread is joined before the bus is closed, since a connection must not be used by two
  // threads at once. The daemon goes last and is reaped, leaving no zombie.
  ~PortalStandIn() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    sd_bus_flush_close_unref(bus_);
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  static int onRead(sd_bus_message* m, void* self, sd_bus_error* error) {
    const char *ns = nullptr, *key = nullptr;
    if (sd_bus_message_read(m, "ss", &ns, &key) < 0) return -EINVAL;
    if (std::strcmp(ns, "org.freedesktop.appearance") != 0 || std::strcmp(key, "color-scheme") != 0)
      return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "no such setting");
    // Each "v" opens a variant and "u" is the number in the inner one: scheme 2 goes out as a
    // variant holding a variant holding 2.
    return sd_bus_reply_method_return(m, "v", "v", "u", static_cast<PortalStandIn*>(self)->scheme_);
  }
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Read", "ss", "v", onRead, SD_BUS_VTABLE_UNPRIVILEGED), SD_BUS_VTABLE_END};
  std::uint32_t scheme_;
  // Stays -1 without a fork; the destructor signals positive ids only, as kill(-1) would reach
  // every process it may signal.
  pid_t daemon_ = -1;
  sd_bus* bus_ = nullptr;
  std::string address_;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};
#endif

class ThemeTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Put back at the end, or every later start in this process would follow a dark desktop.
    env_.unset("GTK_THEME");
    // No desktop of this machine's answers: a bus that is not there, unless a test starts one.
    env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "no-bus").string());
    // Theme::load() takes no folder, so this variable leads it to the same one other tests pass to
    // desktopPrefersDark().
    env_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    std::filesystem::create_directories(dir_ / "config" / "gtk-3.0");
  }
  void TearDown() override {
    // Settings outlive the fixture, so an "off" left here would reach later tests.
    engine::Settings::erase("ui.night_mode");
    TempDirTest::TearDown();
  }
  testsupport::ScopedEnv env_;
};

TEST_F(ThemeTest, DesktopPreferenceFromGtkThemeOrItsSettingsFile) {
  const auto config = dir_ / "config";
  EXPECT_EQ(Theme::desktopPrefersDark(config), std::nullopt);
  std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme = 1\n";
  EXPECT_EQ(Theme::desktopPrefersDark(config), true);
  // The file still asks for dark, so a false here can come only from the variable.
  env_.set("GTK_THEME", "Adwaita");
  EXPECT_EQ(Theme::desktopPrefersDark(config), false);
  env_.set("GTK_THEME", "Adwaita:dark");
  EXPECT_EQ(Theme::desktopPrefersDark(config), true);
}

TEST_F(ThemeTest, AutoFollowsTheDesktopPortalsColourSchemeOverGtksFilesAndFallsBackQuietlyWithoutABus) {
  const auto config = dir_ / "config";
  std::ofstream(config / "gtk-3.0" / "settings.ini") << "gtk-application-prefer-dark-theme = 1\n";
  {
    engine::LogCapture log;
    // The fixture's dead bus address must give no answer, not an error, and leave the choice to
    // the file.
    EXPECT_EQ(engine::portalColorScheme(), std::nullopt);
    EXPECT_EQ(Theme::desktopPrefersDark(config), true) << "no bus: GTK's file";
    EXPECT_EQ(log.lines().size(), 0u) << "quietly";
  }
#ifdef TESSERA_HAVE_SDBUS
  if (::system("command -v dbus-daemon >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  struct Case {
    std::uint32_t scheme;
    std::optional<engine::ColorScheme> read;
    bool dark;  // with GTK's file saying dark
  };
  // The file says dark throughout, so 2 (light) shows the portal winning. 0 (no preference) and 7
  // (not a known value) both leave the decision to the file, hence dark.
  for (const Case c : {Case{2, engine::ColorScheme::Light, false}, Case{1, engine::ColorScheme::Dark, true},
                       Case{0, engine::ColorScheme::NoPreference, true}, Case{7, std::nullopt, true}}) {
    SCOPED_TRACE(c.scheme);
    const auto busDir = dir_ / ("bus" + std::to_string(c.scheme));
    std::filesystem::create_directories(busDir);
    PortalStandIn portal(busDir, c.scheme);
    ASSERT_FALSE(portal.address().empty());
    env_.set("DBUS_SESSION_BUS_ADDRESS", portal.address());
    EXPECT_EQ(engine::portalColorScheme(), c.read);
    EXPECT_EQ(Theme::desktopPrefersDark(config), c.dark);
  }
  // The game in auto turns dark on a dark portal with nothing else saying so.
  std::filesystem::remove(config / "gtk-3.0" / "settings.ini");
  PortalStandIn portal(dir_, 1);
  ASSERT_FALSE(portal.address().empty());
  env_.set("DBUS_SESSION_BUS_ADDRESS", portal.address());
  engine::HeadlessHost host;
  Theme::load();
  EXPECT_TRUE(Theme::isNight());
#endif
}

TEST_F(ThemeTest, PlayersChoiceOverridesSettingWhichOverridesDesktop) {
  engine::HeadlessHost host;
  std::ofstream(dir_ / "config" / "gtk-3.0" / "settings.ini") << "gtk-application-prefer-dark-theme=true\n";
  Theme::load();
  EXPECT_TRUE(Theme::isNight()) << "auto follows the desktop";
  engine::Settings::set("ui.night_mode", "off");
  Theme::load();
  EXPECT_FALSE(Theme::isNight());
  // The choice is stored as nightMode 1, so the load below finds it again while the setting still
  // says "off".
  Theme::setNight(true);
  EXPECT_EQ(engine::prefs(host.engine()).getInt("nightMode"), 1);
  Theme::load();
  EXPECT_TRUE(Theme::isNight()) << "the player's own choice wins";
  EXPECT_NE(Theme::colours().page, Theme::day().page);
}

}  // namespace
}  // namespace game::testing
