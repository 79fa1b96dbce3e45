// skarm-server: the game server, or with "admin" the operator's commands on its database.
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "server/admin.h"
#include "server/clock.h"
#include "server/console/console.h"
#include "server/console/operator_command.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/last_seen.h"
#include "server/log.h"
#include "server/metrics.h"
#include "server/operations.h"
#include "server/policy.h"
#include "server/store_open.h"
#include "server/verify/verifier_pool.h"
#include "server/web_root.h"

using namespace skarm;
using namespace skarm::server;

#ifndef SKARM_REPLAY_BUILD_ID
#define SKARM_REPLAY_BUILD_ID ""
#endif

namespace {

struct VerifyOptions {
  std::string mode = "log";
  VerifierLimits limits;
  std::vector<std::string> acceptedBuilds;
};

std::unique_ptr<AccountStore> openStore(const std::string& location, int connections) {
  std::string error;
  auto store = openAccountStore(location, connections, error);
  if (!store) std::cerr << "skarm-server: " << error << "\n";
  return store;
}

// No folder given: nothing to open, and the server serves no /play/.
bool openWebRoot(const std::string& path, WebRoot& root) {
  if (path.empty()) return true;
  std::string error;
  if (!root.open(path, error)) {
    std::cerr << "skarm-server: " << error << "\n";
    return false;
  }
  logLine("web root " + root.folder() + " under " + WebRoot::kPrefix);
  return true;
}

// Every connection is a descriptor: the soft limit (1024 under systemd) would cap the players
// long before the hard one does.
void raiseFileLimit() {
  long before = 0, after = 0;
  if (!raiseOpenFileLimit(before, after)) return;
  logLine("open files: " + std::to_string(after) +
          (before != after ? " (raised from " + std::to_string(before) + ")" : std::string()));
}

// The pool of re-runs under `mode`, counted in `metrics` (null when off); false (and a
// message) when the mode needs one and it cannot run.
bool startVerifier(const VerifyOptions& verify, VerifyMode mode, Metrics& metrics,
                   std::unique_ptr<VerifierPool>& pool) {
  if (mode == VerifyMode::Off) return true;
  std::string error;
  pool = VerifierPool::create(verify.limits, error);
  if (!pool) {
    std::cerr << "skarm-server: --verify-battles " << verify.mode << ": " << error
              << " (name it with --verify-program, or use --verify-battles off)\n";
    // Counting alone is no reason to stay down; credits that must be backed are.
    if (mode == VerifyMode::Enforce) return false;
    logLine("battle verification is off: no verifier program");
    return true;
  }
  metrics.setVerifyQueue([p = pool.get()] { return p->queued(); });
  logLine("verifying battles (" + verify.mode + ") with " + pool->limits().program + ": " +
          std::to_string(pool->limits().children) + " at once, up to " + std::to_string(pool->limits().maxQueued) +
          " waiting");
  return true;
}

// A database that does not answer must not hold the stop: what waits for it is answered "try
// again" within a second. The re-runs under way end now too: the reports waiting for them
// are answered "try later".
void stopServing(AccountStore& store, VerifierPool* verifier, HttpFront& front) {
  store.stopping();
  if (verifier) verifier->stop();
  front.stop();
}

struct AdminAddress {
  std::string address = "127.0.0.1";
  int port = -1;              // -1: no admin address
  std::string operatorsFile;  // the console's operators; empty: the console says how to make them
};

int runServer(const std::string& settingsPath, const std::string& policyPath, const std::string& dbPath,
              const std::string& address, int port, const AdminAddress& admin, const std::string& webRootPath,
              const VerifyOptions& verify) {
  Settings settings = Settings::defaults();
  std::string error;
  if (!settingsPath.empty() && !loadSettingsFile(settingsPath, settings, error)) {
    std::cerr << "skarm-server: " << error << "\n";
    return 2;
  }
  Policy policy = Policy::defaults();
  if (!policyPath.empty() && !loadPolicyFile(policyPath, policy, error)) {
    std::cerr << "skarm-server: " << error << "\n";
    return 2;
  }
  WebRoot webRoot;
  if (!openWebRoot(webRootPath, webRoot)) return 2;
  // SIGINT and SIGTERM go to one waiting thread only, which stops the listener; the
  // handlers then finish their requests and every transaction is already committed. They
  // are blocked before any thread starts (the store's writer is one), as threads inherit it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  raiseFileLimit();

  // One connection per store thread is all a PostgreSQL store needs, and one for each health
  // check (the game's address and the admin's).
  policy.storeThreads = storeThreadsFor(policy.storeThreads, dbPath);
  auto store = openStore(dbPath, policy.storeThreads + 2);
  if (!store) return 1;

  SystemClock clock;
  GameService service(*store, policy, settings, clock);
  if (!service.seedPromos()) return 1;
  Metrics metrics;
  service.setMetrics(&metrics);
  // After the store, so it goes first and writes what it still holds.
  LastSeen lastSeen(*store, LastSeen::kDefaultInterval);
  service.setLastSeen(&lastSeen);
  // After the metrics, which its last completions count into; before the front, which stops
  // before the children are ended.
  const VerifyMode verifyMode = verifyModeOf(verify.mode).value_or(VerifyMode::Log);
  std::unique_ptr<VerifierPool> verifier;
  if (!startVerifier(verify, verifyMode, metrics, verifier)) return 2;
  service.setVerification(verifyMode, verifier.get(), SKARM_REPLAY_BUILD_ID, verify.acceptedBuilds);
  HttpFront front(service);
  // Before the operations, which stop the admin server that calls into it.
  console::Console console(*store, service.policy(), clock, metrics, admin.operatorsFile);
  console.setDeveloperNames({settings.DeveloperNames.begin(), settings.DeveloperNames.end()});
  Operations operations(*store, metrics);
  operations.attach(front.http());
  webRoot.attach(front.http());
  if (!front.bind(address, port, error)) {
    std::cerr << "skarm-server: " << error << "\n";
    return 1;
  }
  if (admin.port >= 0) {
    if (!operations.bindAdmin(admin.address, admin.port, error)) {
      std::cerr << "skarm-server: " << error << "\n";
      return 1;
    }
    console.attach(*operations.admin());
    operations.startAdmin();
    logLine("admin on " + operations.adminUrl() + " (/metrics, /healthz, /console/)");
  }

  std::atomic<bool> finished{false};
  std::thread stopper([&] {
    timespec wait{0, static_cast<decltype(timespec::tv_nsec)>(200) * 1000 * 1000};
    while (!finished) {
      int sig = sigtimedwait(&stopSignals, nullptr, &wait);
      if (sig == SIGINT || sig == SIGTERM) {
        logLine(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
        stopServing(*store, verifier.get(), front);
        return;
      }
    }
  });

  logLine("database " + shownLocation(dbPath) + ", policy " +
          (policyPath.empty() ? std::string("built-in defaults") : policyPath) + ", settings " +
          (settingsPath.empty() ? std::string("build defaults") : settingsPath));
  logLine("threads: " + std::to_string(front.ioThreads()) + " I/O, " + std::to_string(front.storeThreads()) +
          " store (up to " + std::to_string(policy.storeQueue) + " requests waiting for them)");
  std::printf("listening on %s\n", front.url().c_str());
  std::fflush(stdout);
  const bool served = front.serve();
  finished = true;
  stopper.join();
  if (!served) {
    std::cerr << "skarm-server: serving on " << front.url() << " failed\n";
    return 1;
  }
  logLine("stopped");
  return 0;
}

int runCommandLine(int argc, char** argv) {
  CLI::App app{"Skarmers game server"};
  std::string settingsPath, policyPath, dbPath = "skarm-server.db", address = "127.0.0.1";
  int port = 8080;
  app.add_option("--settings", settingsPath, "the game's settings file (cipher key, checksum factor)");
  app.add_option("--config", policyPath, "the server's policy file (see docs/policy.example.toml)");
  app.add_option("--db", dbPath, "the account database: a SQLite file, or a postgresql:// URL")->capture_default_str();
  app.add_option("--bind", address, "address to listen on")->capture_default_str();
  app.add_option("--port", port, "port to listen on; 0 takes a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  std::string webRootPath;
  app.add_option("--web-root", webRootPath, "serve the browser build in this folder under /play/");
  AdminAddress adminAddress;
  app.add_option("--admin-bind", adminAddress.address, "address of /metrics and /healthz (keep it private)")
      ->capture_default_str();
  app.add_option("--admin-port", adminAddress.port, "port of /metrics and /healthz; 0 takes a free one (default: none)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--operators", adminAddress.operatorsFile, "the console's operators file (skarm-server operator add)");

  VerifyOptions verify;
  app.add_option(
         "--verify-battles", verify.mode,
         "re-run the replay of each battle report: off, log (credit as before and count) or enforce (credit only "
         "what a re-run backs)")
      ->check(CLI::IsMember({"off", "log", "enforce"}))
      ->capture_default_str();
  app.add_option("--verify-program", verify.limits.program,
                 "the game program that re-runs replays (default: skarm "
                 "next to skarm-server)");
  app.add_option("--verify-children", verify.limits.children, "re-runs at once (default: one fewer than the cores)")
      ->check(CLI::Range(1, 256));
  app.add_option("--verify-queue", verify.limits.maxQueued,
                 "replays waiting for a re-run; beyond, a report is "
                 "answered \"try later\" (enforce) or credited unchecked (log)")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  int verifySeconds = 20;
  app.add_option("--verify-seconds", verifySeconds, "wall-clock and CPU time a re-run may take before it is killed")
      ->check(CLI::Range(1, 600))
      ->capture_default_str();
  app.add_option("--accept-build", verify.acceptedBuilds, "a build id, besides this server's own, whose replays count");

  auto* operatorCommand = app.add_subcommand("operator", "the console's operators");
  operatorCommand->require_subcommand(1);
  std::string operatorName, operatorRole, operatorsFile;
  bool passwordStdin = false;
  auto* operatorAddCommand = operatorCommand->add_subcommand("add",
                                                             "add an operator or change their role and password");
  operatorAddCommand->add_option("NAME", operatorName, "the operator's name")->required();
  operatorAddCommand->add_option("--role", operatorRole, "viewer (may look) or editor (may change)")->required();
  operatorAddCommand->add_option("--operators", operatorsFile, "the operators file (created if missing)")->required();
  operatorAddCommand->add_flag("--password-stdin", passwordStdin, "read the password as one line of standard input");

  auto* admin = app.add_subcommand("admin", "operator commands on the account database");
  admin->add_option("--db", dbPath, "the account database: a SQLite file, or a postgresql:// URL")
      ->capture_default_str();
  admin->require_subcommand(1);
  std::string id, code, coins, uses, expires;
  auto* ban = admin->add_subcommand("ban", "ban an account");
  ban->add_option("ID", id, "the account's numeric ID")->required();
  auto* unban = admin->add_subcommand("unban", "lift a ban");
  unban->add_option("ID", id, "the account's numeric ID")->required();
  auto* show = admin->add_subcommand("show", "print an account as JSON");
  show->add_option("ID", id, "the account's numeric ID")->required();
  std::vector<std::string> amounts;
  auto* grant = admin->add_subcommand("grant", "add coins and gems to an account: grant ID coins N gems N");
  grant->add_option("ID", id, "the account's numeric ID")->required();
  grant->add_option("AMOUNTS", amounts, "\"coins N\", \"gems N\" or both")->required();
  std::string onOff;
  auto* developer = admin->add_subcommand("developer", "mark an account as a developer's (on) or not (off)");
  developer->add_option("ID", id, "the account's numeric ID")->required();
  developer->add_option("STATE", onOff, "on or off")->required();
  auto* promoAdd = admin->add_subcommand("promo-add", "add or change a promo code");
  promoAdd->add_option("CODE", code, "the code exactly as players type it")->required();
  promoAdd->add_option("COINS", coins, "coins it grants")->required();
  promoAdd->add_option("--uses", uses, "redemptions over all accounts (default: no limit)");
  promoAdd->add_option("--expires", expires, "last valid day, YYYY-MM-DD (UTC)");

  CLI11_PARSE(app, argc, argv);
  verify.limits.cpuSeconds = verifySeconds;
  verify.limits.wallTimeout = std::chrono::seconds(verifySeconds);

  if (operatorCommand->parsed())
    return console::operatorAdd(operatorName, operatorRole, operatorsFile, passwordStdin, std::cin, std::cout,
                                std::cerr);
  if (!admin->parsed())
    return runServer(settingsPath, policyPath, dbPath, address, port, adminAddress, webRootPath, verify);

  auto store = openStore(dbPath, 2);
  if (!store) return 1;
  setLogQuiet(false);
  int exitCode = 0;
  if (ban->parsed()) exitCode = adminBan(*store, id, true, std::cout, std::cerr);
  else if (unban->parsed()) exitCode = adminBan(*store, id, false, std::cout, std::cerr);
  else if (show->parsed()) exitCode = adminShow(*store, id, std::cout, std::cerr);
  else if (grant->parsed()) exitCode = adminGrant(*store, id, amounts, std::cout, std::cerr);
  else if (developer->parsed()) exitCode = adminDeveloper(*store, id, onOff, std::cout, std::cerr);
  else exitCode = adminPromoAdd(*store, code, coins, uses, expires, std::cout, std::cerr);
  flushRefusals(true);  // the database errors held back to be summed up
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever is left uncaught (a failed allocation, a library fault) ends the program with a
  // message instead of an abort without one.
  try {
    return runCommandLine(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "skarm-server: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "skarm-server: stopped by an unknown error\n";
  }
  return 1;
}
