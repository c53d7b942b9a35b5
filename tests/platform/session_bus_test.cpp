// A session bus that takes connections and never answers (a frozen bus daemon) must not hold the
// game: the probe tells it apart from a bus that answers and from none, the portal's question
// gives up on its own deadline, and the guard run before SDL starts replaces such a bus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>

#include "engine/core/log.h"
#include "engine/platform/desktop_appearance.h"
#include "platform/silent_bus.h"
#include "support/child_process.h"

#ifdef TESSERA_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The call's result, or nullopt when it had not returned after `limit`: a hang, not a slow call
// (the deadlines are half a second; before them, sd-bus waited 90 s for a handshake).
template <typename F>
auto within(std::chrono::seconds limit, F f) {
  auto result = std::async(std::launch::async, f);
  if (result.wait_for(limit) != std::future_status::ready) {
    // The thread would keep the test process alive: nothing to do but say so and leave.
    ADD_FAILURE() << "still waiting after " << limit.count() << " s";
    std::_Exit(1);
  }
  return result.get();
}

class SessionBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path("/tmp") / ("tessera-bus-" + std::to_string(::getpid()));  // short: a socket path
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (const char* b = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = b;
  }
  void TearDown() override {
    if (saved_) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<std::string> saved_;
};

#ifdef TESSERA_HAVE_SDBUS
// A private dbus-daemon: a bus that answers.
std::optional<testsupport::Child> startBus(const fs::path& dir, std::string& address) {
  const fs::path config = dir / "bus.conf";
  std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                        << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  auto bus = testsupport::Child::spawn({"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config.string()});
  if (!bus) return std::nullopt;
  if (auto line = bus->readLine(10s)) address = *line;
  return bus;
}
#endif

TEST_F(SessionBusTest, TheProbeTellsASilentBusFromOneThatAnswersAndFromNoneWithinItsDeadline) {
  platformtest::SilentBus silent(dir_ / "silent");
  ASSERT_FALSE(silent.address().empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", silent.address().c_str(), 1);
  std::string tried;
  EXPECT_EQ(within(20s, [&] { return engine::probeSessionBus(200ms, &tried); }), engine::SessionBus::Silent);
  EXPECT_EQ(tried, silent.address());
  EXPECT_GE(silent.accepted(), 1) << "the stand-in took the connection";

  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "nothing-here").string()).c_str(), 1);
  EXPECT_EQ(engine::probeSessionBus(200ms), engine::SessionBus::Absent);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  EXPECT_EQ(engine::probeSessionBus(200ms), engine::SessionBus::Absent) << "the address the guard puts in";

#ifdef TESSERA_HAVE_SDBUS
  if (::system("command -v dbus-daemon >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  std::string address;
  auto bus = startBus(dir_, address);
  ASSERT_TRUE(bus && !address.empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  EXPECT_EQ(engine::probeSessionBus(5s), engine::SessionBus::Answers);
#endif
}

TEST_F(SessionBusTest, ThePortalsQuestionGivesUpOnASilentBusAndOnAPortalThatNeverAnswers) {
  platformtest::SilentBus silent(dir_ / "silent");
  ASSERT_FALSE(silent.address().empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", silent.address().c_str(), 1);
  EXPECT_EQ(within(20s, [] { return engine::portalColorScheme(); }), std::nullopt);

#ifdef TESSERA_HAVE_SDBUS
  if (::system("command -v dbus-daemon >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  std::string address;
  auto daemon = startBus(dir_, address);
  ASSERT_TRUE(daemon && !address.empty());
  // The portal's name is owned by a connection that never reads what is sent to it.
  sd_bus* frozen = nullptr;
  ASSERT_GE(sd_bus_new(&frozen), 0);
  ASSERT_GE(sd_bus_set_address(frozen, address.c_str()), 0);
  ASSERT_GE(sd_bus_set_bus_client(frozen, 1), 0);
  ASSERT_GE(sd_bus_start(frozen), 0);
  ASSERT_GE(sd_bus_request_name(frozen, "org.freedesktop.portal.Desktop", 0), 0);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  EXPECT_EQ(engine::probeSessionBus(5s), engine::SessionBus::Answers);
  EXPECT_EQ(within(20s, [] { return engine::portalColorScheme(); }), std::nullopt);
  sd_bus_close_unref(frozen);
#endif
}

TEST_F(SessionBusTest, TheGuardReplacesOnlyASilentBusForTheProcessWithOneLogLine) {
  {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "nothing-here").string()).c_str(), 1);
    engine::LogCapture log;
    EXPECT_FALSE(engine::avoidSilentSessionBus());
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + (dir_ / "nothing-here").string());
    EXPECT_TRUE(log.lines().empty());
  }
  platformtest::SilentBus silent(dir_ / "silent");
  ASSERT_FALSE(silent.address().empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", silent.address().c_str(), 1);
  engine::LogCapture log;
  EXPECT_EQ(within(20s, [] { return engine::avoidSilentSessionBus(); }), true);
  EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(silent.address() + " does not answer"), std::string::npos) << log.lines()[0];
  // Everything after it fails at once instead of waiting.
  EXPECT_EQ(engine::probeSessionBus(5s), engine::SessionBus::Absent);
}

}  // namespace
