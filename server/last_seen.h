// When each player last talked to the server, kept without costing a login a write: the
// sightings are gathered in memory and written behind, every few seconds, in one commit for
// all of them. A login never waits for it; a kill -9 loses at most the last interval's
// sightings, which only move "last seen" back by those seconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/account_store.h"

namespace skarm::server {

class LastSeen {
 public:
  // Past this many accounts waiting, the write starts at once instead of at the interval.
  static constexpr size_t kMaxPending = 100000;
  // What the server runs with: "last seen" is right to ten seconds.
  static constexpr std::chrono::milliseconds kDefaultInterval{10000};

  LastSeen(AccountStore& store, std::chrono::milliseconds every);
  ~LastSeen();  // writes what is still waiting
  LastSeen(const LastSeen&) = delete;
  LastSeen& operator=(const LastSeen&) = delete;

  // The account was seen at `at` (Unix seconds).
  void saw(int32_t id, int64_t at);
  // Writes what waits now; false if the store refused it (the sightings then wait for the
  // next write).
  bool flush();

 private:
  void run();

  AccountStore& store_;
  std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<int32_t, int64_t> pending_;
  std::mutex writing_;  // one write at a time, so a later sighting is never overwritten by an earlier one
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace skarm::server
