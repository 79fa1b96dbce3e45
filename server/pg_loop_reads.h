// Logins read on the I/O thread that took them. Each event loop owns a few PostgreSQL
// connections of its own, in libpq's pipeline mode, their sockets watched by the loop itself:
// a read costs neither a hand-over to the store's pool and back nor a thread that waits for
// the database, and one connection carries every read its loop has under way at once.
//
// The connections live in a service of the loop's io_context and go with it; a loop is run
// by one thread, so everything here happens on that thread without a lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/account_store.h"

typedef struct pg_result PGresult;

namespace skarm::server {

struct PgLoopSettings {
  std::string url;  // as the store connects
  // One statement each, sent before the first read: the session's settings, and the read
  // itself (prepared, one text parameter).
  std::string setup;
  std::string read;
  // What a read's result means; it takes the result over (and clears it).
  std::function<Lookup<StoredAccount>(PGresult*)> parse;
  int connectionsPerLoop = 2;
  int readsPerConnection = 16;  // under way on one connection at once
  int readsPerSync = 16;        // sent together behind one sync at most
  std::chrono::milliseconds readTimeout{2500};
  std::chrono::milliseconds connectTimeout{2000};
  // After a connection could not be opened or broke: the loop opens none for this long.
  std::chrono::milliseconds reopenPause{1000};
  const std::atomic<int64_t>* stopBy = nullptr;  // steady-clock nanoseconds; a stop shortens the waits
  StoreCounters* counters = nullptr;
};

class PgLoopReads {
 public:
  explicit PgLoopReads(PgLoopSettings settings);
  // The loops close this store's connections the next time they look (or when they end).
  ~PgLoopReads();
  PgLoopReads(const PgLoopReads&) = delete;
  PgLoopReads& operator=(const PgLoopReads&) = delete;

  // On `loop`'s thread: sends the read on one of the loop's connections and returns true, and
  // `done` is called later on that thread: with the account, none, unavailable (an error, or
  // no answer in time), or nullopt when the connection broke and the waiting read should try.
  // False when no connection of the loop can take it now (none open yet, or all full).
  bool start(boost::asio::io_context& loop, const std::string& parameter, AccountStore::LaterLookup done);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace skarm::server
