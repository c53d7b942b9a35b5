// tessera_reward_service: a local HTTPS stand-in for the reward-points service, speaking the same
// sealed protocol as the game. It makes its own authority and server certificate at start (or
// takes given ones), listens on 127.0.0.1 and prints one JSON line on stdout when ready:
//   {"event":"ready","port":PORT,"ca":"CA_FILE","url":"https://127.0.0.1:PORT/"}
// The service key comes from --key or TESSERA_RB_KEY; there is no built-in one.

#include "certificates.h"
#include "reward_service.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr const char* kUsage = R"(usage: tessera_reward_service [options]
  --key KEY             service key (16, 24 or 32 bytes); default: $TESSERA_RB_KEY
  --csn N --gsn N       company and game serial numbers the service accepts (default 1, 1)
  --user-limit N        points one player can collect (default 1000)
  --game-limit N        points the game can hand out (default 1000000)
  --no-members          unknown identifiers are not members (answer 10300)
  --non-member ID       this identifier is not a member (repeatable)
  --lookup-result N     answer every account lookup with result N
  --update-result N     answer every points update with result N
  --http-status N       answer every POST with HTTP status N
  --answer-body TEXT    answer every POST with TEXT and status 200
  --delay-ms N          wait N ms before answering a POST
  --stall-update N      apply the Nth points update (1: the first), then hold its answer
                        for --stall-ms (repeatable): a client sees a time-out
  --stall-ms N          how long a stalled answer is held (default 5000)
  --port N              port on 127.0.0.1 (default: a free one)
  --server-name NAME    name or address in the server certificate (repeatable;
                        default 127.0.0.1 and localhost)
  --cert-dir DIR        folder for ca.pem (default: a temporary folder removed at exit)
  --cert FILE --cert-key FILE --ca-file FILE
                        use this server certificate and key; report CA_FILE as the authority
  --exit-on-stdin-eof   stop when stdin closes (lets a test's child die with it)
)";

// Accepts the text only if all of it is one decimal number. "12ms" fails because parsing stops
// before the end; an empty text, a leading plus sign or space, and a value beyond 64 bits fail as
// well.
bool parseInt(const char* text, std::int64_t& out) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end;
}

// Returns the exit code for main to pass on, so callers write `return usageError(...)`. Set-up
// failures such as an unreadable file or a busy port also take this route and end with code 2.
int usageError(const std::string& why) {
  std::cerr << "tessera_reward_service: " << why << "\n" << kUsage;
  return 2;
}

}  // namespace

// The order of the stages matters: options, then certificates, then the signal mask before any
// thread starts, then routes, then the port, and only then the ready line that a parent process
// waits for.
int main(int argc, char** argv) {
  tools::ServiceConfig config;
  // Read before the options so that --key replaces the environment's value.
  if (const char* env = std::getenv("TESSERA_RB_KEY")) config.key = env;
  std::int64_t port = 0;
  std::vector<std::string> serverNames;
  std::string certDir, certFile, certKeyFile, caFile;
  bool exitOnStdinEof = false;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves `i` onto the option's value, so the loop does not read that value as an option. It
    // gives nullptr when the option is the last argument, and takes any text as the value, even
    // one that begins with dashes.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // False for a missing value as well as a malformed one, so one error message serves both
    // cases.
    auto number = [&](std::int64_t& out) {
      const char* v = value();
      return v != nullptr && parseInt(v, out);
    };
    std::int64_t n = 0;
    const char* v = nullptr;
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--key") {
      if (!(v = value())) return usageError("--key needs a value");
      config.key = v;
    } else if (arg == "--csn") {
      if (!number(config.cSN)) return usageError("--csn needs a number");
    } else if (arg == "--gsn") {
      if (!number(config.gSN)) return usageError("--gsn needs a number");
    } else if (arg == "--user-limit") {
      if (!number(config.userLimit)) return usageError("--user-limit needs a number");
    } else if (arg == "--game-limit") {
      if (!number(config.gameLimit)) return usageError("--game-limit needs a number");
    } else if (arg == "--no-members") {
      config.membersByDefault = false;
    } else if (arg == "--non-member") {
      if (!(v = value())) return usageError("--non-member needs an identifier");
      config.nonMembers.insert(v);
    } else if (arg == "--lookup-result") {
      if (!number(n)) return usageError("--lookup-result needs a number");
      config.lookupResult = static_cast<int>(n);
    } else if (arg == "--update-result") {
      if (!number(n)) return usageError("--update-result needs a number");
      config.updateResult = static_cast<int>(n);
    } else if (arg == "--http-status") {
      if (!number(n) || n < 100 || n > 599) return usageError("--http-status needs a status code");
      config.httpStatus = static_cast<int>(n);
    } else if (arg == "--answer-body") {
      if (!(v = value())) return usageError("--answer-body needs a value");
      config.answerBody = v;
    } else if (arg == "--delay-ms") {
      // The upper bound of 600000 ms is ten minutes.
      if (!number(n) || n < 0 || n > 600000) return usageError("--delay-ms needs a number");
      config.delayMs = static_cast<int>(n);
    } else if (arg == "--stall-update") {
      if (!number(n) || n < 1) return usageError("--stall-update needs a positive number");
      // Repeats add up: --stall-update 1 --stall-update 3 marks the first and the third update.
      config.stallUpdates.insert(static_cast<int>(n));
    } else if (arg == "--stall-ms") {
      if (!number(n) || n < 0 || n > 600000) return usageError("--stall-ms needs a number");
      config.stallMs = static_cast<int>(n);
    } else if (arg == "--port") {
      // 0 is accepted and has the same effect as leaving the option out: a free port is chosen at
      // bind time.
      if (!number(port) || port < 0 || port > 65535) return usageError("--port needs a port number");
    } else if (arg == "--server-name") {
      if (!(v = value())) return usageError("--server-name needs a value");
      serverNames.emplace_back(v);
    } else if (arg == "--cert-dir") {
      if (!(v = value())) return usageError("--cert-dir needs a folder");
      certDir = v;
    } else if (arg == "--cert") {
      if (!(v = value())) return usageError("--cert needs a file");
      certFile = v;
    } else if (arg == "--cert-key") {
      if (!(v = value())) return usageError("--cert-key needs a file");
      certKeyFile = v;
    } else if (arg == "--ca-file") {
      if (!(v = value())) return usageError("--ca-file needs a file");
      caFile = v;
    } else if (arg == "--exit-on-stdin-eof") {
      exitOnStdinEof = true;
    } else {
      return usageError("unknown option " + arg);
    }
  }
  // size() counts bytes, not characters, so a 16-character key with accented letters can be
  // refused. A key that was never given has size 0 and is stopped here too.
  const auto keyBytes = config.key.size();
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) {
    return usageError("the service key (--key or TESSERA_RB_KEY) must be 16, 24 or 32 bytes");
  }

  // Server identity: given files, or a fresh authority of our own.
  std::string error;
  tools::X509Ptr serverCert;
  tools::PkeyPtr serverKey;
  std::filesystem::path ownDir;
  // Either --cert or --cert-key selects the given files, and then all three paths are required.
  // The authority file is not opened here; its path is only repeated in the ready line.
  if (!certFile.empty() || !certKeyFile.empty()) {
    if (certFile.empty() || certKeyFile.empty() || caFile.empty()) {
      return usageError("--cert, --cert-key and --ca-file go together");
    }
    auto cert = tools::readCertificate(certFile, error);
    // The key is read only if the certificate was, so `error` keeps the reason of the first
    // failure.
    auto key = cert ? tools::readPrivateKey(certKeyFile, error) : std::nullopt;
    if (!cert || !key) return usageError(error);
    serverCert = std::move(*cert);
    serverKey = std::move(*key);
  } else {
    if (serverNames.empty()) serverNames = {"127.0.0.1", "localhost"};
    auto identity = tools::makeServerIdentity(serverNames, error);
    if (!identity) return usageError(error);
    if (certDir.empty()) {
      // mkdtemp replaces the six X characters in place, so it needs a writable string; afterwards
      // `tmpl` holds the real folder name.
      std::string tmpl = (std::filesystem::temp_directory_path() / "tessera-reward-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) return usageError("cannot make a temporary folder");
      // Set only for a folder made here, since `leave` deletes whatever ownDir names. A folder
      // given with --cert-dir is kept, together with its ca.pem.
      ownDir = tmpl;
      certDir = tmpl;
    }
    caFile = (std::filesystem::path(certDir) / "ca.pem").string();
    // Only the authority's public certificate goes to disk, for clients to trust; no private key
    // is written.
    if (!tools::writeCertificate(*identity->caCert, caFile, error)) return usageError(error);
    serverCert = std::move(identity->serverCert);
    serverKey = std::move(identity->serverKey);
  }

  // Stop on SIGTERM/SIGINT from a watcher thread; the server's own threads inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // This has to run before the first thread is created. A thread without the mask could receive
  // SIGTERM with its default action, which would end the process without removing the temporary
  // folder.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up during an answer would otherwise end the whole process; with the signal
  // ignored, the write just fails.
  std::signal(SIGPIPE, SIG_IGN);

  httplib::SSLServer server(serverCert.get(), serverKey.get());
  if (!server.is_valid()) return usageError("the HTTPS server could not be set up");
  tools::RewardService service(config);

  // Wraps a RewardService method as a POST route. `service` is captured by reference because it
  // lives in main's frame as long as the server does; `handler` is copied because this parameter
  // is gone once the lambda returns.
  auto post = [&](const char* route, tools::Answer (tools::RewardService::*handler)(const std::string&)) {
    server.Post(route, [&service, handler](const httplib::Request& req, httplib::Response& res) {
      // Both sleeps happen outside the service's mutex, so a slow answer does not hold up requests
      // on other threads.
      if (service.delayMs() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(service.delayMs()));
      // value_or evaluates its argument in every case, so the handler runs and updates its
      // counters and points even when a forced answer replaces the reply.
      tools::Answer a = service.forcedAnswer().value_or((service.*handler)(req.body));
      // By now the handler has applied the update, so a client that gives up during this wait has
      // still been awarded the points.
      if (a.holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.holdMs));
      res.status = a.status;
      res.set_content(a.body, a.contentType.c_str());
    });
  };
  post("/GameGetDAccountDfcry/", &tools::RewardService::lookup);
  post("/GameRBUPDDfcry/", &tools::RewardService::update);
  post("/DailyLogin", &tools::RewardService::dailyLogin);
  // Forced answers and the delay apply to the POST routes only, so this page stays readable while
  // they are on. A missing query parameter arrives as an empty string.
  server.Get("/DFLGame/", [&service](const httplib::Request& req, httplib::Response& res) {
    tools::Answer a =
        service.page(req.get_param_value("CSN"), req.get_param_value("GSN"), req.get_param_value("GameAccountTypeID"));
    res.status = a.status;
    res.set_content(a.body, a.contentType.c_str());
  });
  // Registered for both verbs without the `post` helper, so tests can read the counters even when
  // every protocol answer is forced or delayed.
  auto stats = [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(service.stats().body, "application/json");
  };
  server.Get("/stats", stats);
  server.Post("/stats", stats);
  // Echoes what arrived, so tests can see exactly which headers a client sent.
  server.Post("/echo", [&service](const httplib::Request& req, httplib::Response& res) {
    if (service.delayMs() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(service.delayMs()));
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (const auto& [name, value] : req.headers) {
      // httplib puts these four entries into the header map itself; the client did not send them.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      // A header sent twice keeps only its last value here, since a JSON object holds one value
      // per name.
      headers[name] = value;
    }
    nlohmann::ordered_json j{{"headers", headers}, {"body", req.body}};
    // By default dump throws on bytes that are not valid UTF-8; `replace` substitutes them, so a
    // binary body still gets an answer.
    res.set_content(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "application/json");
  });

  int bound = 0;
  // bind_to_any_port returns the chosen port, or a negative number on failure. A fixed port that
  // is taken leaves `bound` at 0, so the one test below covers both cases.
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", static_cast<int>(port))) {
    bound = static_cast<int>(port);
  }
  if (bound <= 0) return usageError("cannot listen on 127.0.0.1");

  // Stopping does not wait for kept-alive connections or slow answers to drain: the service
  // holds nothing worth flushing, so it removes its own folder and leaves at once.
  auto leave = [ownDir] {
    // Empty when the certificates were given or --cert-dir was used; then there is nothing to
    // delete.
    if (!ownDir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(ownDir, ec);
    }
    // _Exit skips destructors and exit handlers, which could otherwise tear down the server while
    // its threads are still using it.
    std::_Exit(0);
  };
  // The thread is detached, so it takes copies of what it needs. A stop signal that came after the
  // mask was set is still pending and is picked up by sigwait at once.
  std::thread([stopSignals, leave] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    leave();
  }).detach();
  if (exitOnStdinEof) {
    std::thread([leave] {
      char buf[256];
      // The input itself is discarded. read gives 0 when the other end closes and -1 on an error,
      // and both end the loop.
      while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
      }
      leave();
    }).detach();
  }

  // The port is already bound, so the number and address reported here are final even when a free
  // port was asked for.
  nlohmann::ordered_json ready{
      {"event", "ready"}, {"port", bound}, {"ca", caFile}, {"url", "https://127.0.0.1:" + std::to_string(bound) + "/"}};
  // endl also flushes; without that, a parent reading through a pipe could wait for a line still
  // held in the buffer.
  std::cout << ready.dump() << std::endl;

  // Blocks while the server runs. A normal stop leaves from one of the watcher threads, so the
  // lines below run only if listening ends by itself.
  server.listen_after_bind();
  std::cerr << "tessera_reward_service: the server stopped listening\n";
  leave();
}
