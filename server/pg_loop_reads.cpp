#include "server/pg_loop_reads.h"

#include <libpq-fe.h>
#include <poll.h>

#include <utility>  // before Asio, whose coroutine header misses it

#include <boost/asio.hpp>

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/log.h"
#include "server/store_open.h"

namespace skarm::server {

namespace net = boost::asio;
using SteadyClock = std::chrono::steady_clock;

struct PgLoopReads::Shared {
  PgLoopSettings settings;
  uint64_t id = 0;
  std::atomic<bool> alive{true};
};

namespace {

std::atomic<uint64_t> nextStoreId{1};

std::string trimmed(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

// One connection of one loop: connecting, then its session set up and the read prepared,
// then reads. The reads a loop starts in one turn go out together, behind one sync: one write
// and one wake-up of the database's process for all of them, and one answer back. A read that
// fails aborts the others of its batch; those go to the waiting read, as after a broken
// connection, so a failure still answers only its own read "unavailable".
class LoopConnection : public std::enable_shared_from_this<LoopConnection> {
 public:
  LoopConnection(net::io_context& loop, std::shared_ptr<const PgLoopReads::Shared> shared)
      : loop_(loop), shared_(std::move(shared)), timer_(loop) {}
  ~LoopConnection() {
    try {
      close();
    } catch (...) {  // a timer that cannot be cancelled: it goes with its loop
    }
  }

  void open() {
    const auto& s = shared_->settings;
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"3", "skarm-server", s.url.c_str(), nullptr};
    pg_ = PQconnectStartParams(keys, values, 1);
    if (!pg_ || PQstatus(pg_) == CONNECTION_BAD) return fail(false, pg_ ? PQerrorMessage(pg_) : "out of memory");
    deadline_ = capped(SteadyClock::now() + s.connectTimeout);
    armTimer();
    // As libpq asks: the first wait is for writing.
    step_ = PGRES_POLLING_WRITING;
    awaitConnectStep();
  }

  bool ready() const { return phase_ == Phase::Ready; }
  bool finished() const { return phase_ == Phase::Broken; }
  bool everReady() const { return everReady_; }
  size_t underWay() const { return items_.size(); }

  // Reads sent and not yet behind a sync: the next read of this turn joins them.
  bool batching() const { return unsynced_ > 0; }

  bool read(const std::string& parameter, AccountStore::LaterLookup done) {
    const char* values[] = {parameter.c_str()};
    if (PQsendQueryPrepared(pg_, "login", 1, values, nullptr, nullptr, 0) != 1) {
      fail(false, PQerrorMessage(pg_));
      return false;
    }
    Item item;
    item.done = std::move(done);
    item.deadline = capped(SteadyClock::now() + shared_->settings.readTimeout);
    items_.push_back(std::move(item));
    if (!timerArmed_) {
      deadline_ = items_.front().deadline;
      armTimer();
    }
    ++unsynced_;
    if (unsynced_ >= std::max(1, shared_->settings.readsPerSync)) {
      endBatch();
    } else if (!syncPosted_) {
      // After whatever else this turn of the loop has ready, which may be more logins.
      syncPosted_ = true;
      net::post(loop_, [self = shared_from_this()] {
        self->syncPosted_ = false;
        self->endBatch();
      });
    }
    return true;
  }

  // The loop ends, or the store is gone: nothing more is answered.
  void close() {
    phase_ = Phase::Broken;
    for (auto& item : items_) PQclear(item.result);
    items_.clear();
    current_ = 0;
    unsynced_ = 0;
    forgetDescriptor();
    timer_.cancel();
    if (pg_) PQfinish(pg_);
    pg_ = nullptr;
  }

 private:
  enum class Phase { Connecting, SettingUp, Ready, Broken };
  struct Item {
    AccountStore::LaterLookup done;  // empty for the set-up
    int statements = 1;              // whose results are still to end
    bool answered = false;           // a result of its current statement has come
    bool syncAfter = false;          // the last of its batch
    PGresult* result = nullptr;      // the statement's first result
    bool failed = false;
    bool aborted = false;  // skipped after an earlier failure of its batch
    std::string error;
    SteadyClock::time_point deadline;
  };

  // Puts the reads sent so far behind a sync and sends them.
  void endBatch() {
    if (phase_ == Phase::Broken || unsynced_ == 0) return;
    if (PQpipelineSync(pg_) != 1) return fail(false, PQerrorMessage(pg_));
    items_.back().syncAfter = true;
    unsynced_ = 0;
    flush();
  }

  SteadyClock::time_point capped(SteadyClock::time_point at) const {
    if (!shared_->settings.stopBy) return at;
    return std::min(at, SteadyClock::time_point(SteadyClock::duration(shared_->settings.stopBy->load())));
  }

  // libpq may change its socket while it connects (another address of the host).
  bool descriptorFollows() {
    const int fd = PQsocket(pg_);
    if (fd < 0) return false;
    if (descriptor_ && descriptor_->native_handle() == fd) return true;
    forgetDescriptor();
    descriptor_.emplace(loop_, fd);
    return true;
  }

  // libpq owns the socket and closes it; the descriptor only watches it.
  void forgetDescriptor() {
    ++generation_;
    reading_ = writing_ = false;
    if (!descriptor_) return;
    boost::system::error_code ignored;
    descriptor_->cancel(ignored);
    descriptor_->release();
    descriptor_.reset();
  }

  template <class Then>
  void await(net::posix::descriptor_base::wait_type type, bool& armed, Then then) {
    if (armed) return;
    armed = true;
    descriptor_->async_wait(
        type, [self = shared_from_this(), generation = generation_, &armed, then](const boost::system::error_code& ec) {
          if (generation != self->generation_ || self->phase_ == Phase::Broken) return;
          armed = false;
          if (ec) return self->fail(false, ec.message());
          then(*self);
        });
  }

  void awaitConnectStep() {
    if (!descriptorFollows()) return fail(false, PQerrorMessage(pg_));
    const bool forReading = step_ == PGRES_POLLING_READING;
    await(forReading ? net::posix::descriptor_base::wait_read : net::posix::descriptor_base::wait_write,
          forReading ? reading_ : writing_, [](LoopConnection& c) { c.connectStep(); });
  }

  void connectStep() {
    step_ = PQconnectPoll(pg_);
    if (step_ == PGRES_POLLING_FAILED || PQstatus(pg_) == CONNECTION_BAD) return fail(false, PQerrorMessage(pg_));
    if (step_ != PGRES_POLLING_OK) return awaitConnectStep();
    PQsetNoticeProcessor(
        pg_, [](void*, const char*) {}, nullptr);
    const auto& s = shared_->settings;
    if (!descriptorFollows() || PQsetnonblocking(pg_, 1) != 0 || PQenterPipelineMode(pg_) != 1 ||
        PQsendQueryParams(pg_, s.setup.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1 ||
        PQsendPrepare(pg_, "login", s.read.c_str(), 1, nullptr) != 1 || PQpipelineSync(pg_) != 1)
      return fail(false, PQerrorMessage(pg_));
    phase_ = Phase::SettingUp;
    items_.push_back(Item{});
    items_.back().statements = 2;
    items_.back().syncAfter = true;
    items_.back().deadline = deadline_;
    flush();
  }

  // Sends what libpq holds; waits for the socket when the kernel takes no more for now.
  void flush() {
    if (phase_ == Phase::Broken) return;
    const int left = PQflush(pg_);
    if (left < 0) return fail(false, PQerrorMessage(pg_));
    if (left > 0) await(net::posix::descriptor_base::wait_write, writing_, [](LoopConnection& c) { c.flush(); });
    awaitResults();
  }

  void awaitResults() {
    if (phase_ == Phase::Broken || items_.empty()) return;
    await(net::posix::descriptor_base::wait_read, reading_, [](LoopConnection& c) { c.take(); });
  }

  // Whether the socket has more to read now. The loop's wait sees only new data, so whatever
  // libpq left unread is taken before waiting again.
  bool readableNow() const {
    pollfd p{PQsocket(pg_), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) > 0;
  }

  void take() {
    do {
      if (!PQconsumeInput(pg_)) return fail(false, PQerrorMessage(pg_));
      takeResults();
      if (phase_ == Phase::Broken) return;
      if (PQstatus(pg_) == CONNECTION_BAD) return fail(false, PQerrorMessage(pg_));
    } while (!items_.empty() && readableNow());
    if (!items_.empty()) {
      deadline_ = items_.front().deadline;
      if (!timerArmed_) armTimer();
    }
    awaitResults();
  }

  // Every result libpq has whole, each to the statement it belongs to.
  void takeResults() {
    // A statement's results end with a null one; two in a row: nothing more is here yet.
    int idle = 0;
    while (!items_.empty() && !PQisBusy(pg_) && idle < 2) {
      PGresult* r = PQgetResult(pg_);
      if (!r) {
        ++idle;
        statementEnded();
        continue;
      }
      idle = 0;
      if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        completeBatch();
        if (phase_ == Phase::Broken) return;
        continue;
      }
      if (current_ >= items_.size()) {  // more results than statements sent: not ours to read
        PQclear(r);
        return fail(false, "an answer to no statement");
      }
      keep(items_[current_], r);
    }
  }

  void statementEnded() {
    if (current_ >= items_.size() || !items_[current_].answered) return;
    Item& ended = items_[current_];
    ended.answered = false;
    if (--ended.statements == 0) ++current_;
  }

  // A result of the item's statement: the first is kept, a failure noted.
  void keep(Item& item, PGresult* r) {
    item.answered = true;
    const auto status = PQresultStatus(r);
    if (status == PGRES_PIPELINE_ABORTED) {
      item.aborted = true;
    } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !item.failed) {
      item.failed = true;
      const char* message = PQresultErrorMessage(r);
      item.error = message && *message ? message : PQerrorMessage(pg_);
    }
    if (!item.result) item.result = r;
    else PQclear(r);
  }

  // A sync has come: the answers of the front batch are whole.
  void completeBatch() {
    std::vector<Item> batch;
    while (!items_.empty()) {
      batch.push_back(std::move(items_.front()));
      items_.pop_front();
      if (batch.back().syncAfter) break;
    }
    current_ = 0;
    for (Item& item : batch) {
      if (phase_ == Phase::Broken) {  // what a completed read did gave the connection up
        PQclear(item.result);
        item.result = nullptr;
        if (item.done) item.done(std::nullopt);
        continue;
      }
      complete(item);
    }
  }

  void complete(Item& item) {
    if (!item.done) {
      PQclear(item.result);
      item.result = nullptr;
      if (item.failed || item.aborted) return fail(false, "cannot set up the session: " + item.error);
      phase_ = Phase::Ready;
      everReady_ = true;
      return;
    }
    if (item.failed) {
      PQclear(item.result);
      item.result = nullptr;
      logRefusal("database: a login: " + trimmed(item.error));
      if (shared_->settings.counters) ++shared_->settings.counters->errors;
      return item.done(Lookup<StoredAccount>::unavailable());
    }
    if (item.aborted || !item.result) {
      PQclear(item.result);
      item.result = nullptr;
      return item.done(std::nullopt);
    }
    PGresult* result = item.result;
    item.result = nullptr;
    item.done(shared_->settings.parse(result));
  }

  // In slices, so that a stop that began meanwhile shortens the wait under way.
  void armTimer() {
    timerArmed_ = true;
    timer_.expires_at(std::min(deadline_, SteadyClock::now() + std::chrono::milliseconds(100)));
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      self->timerArmed_ = false;
      if (ec || self->phase_ == Phase::Broken) return;
      if (self->phase_ != Phase::Ready) {
        if (SteadyClock::now() >= self->capped(self->deadline_)) return self->fail(true, "no answer in time");
        return self->armTimer();
      }
      if (self->items_.empty()) return;
      self->deadline_ = self->capped(self->items_.front().deadline);
      if (SteadyClock::now() >= self->deadline_) return self->fail(true, "no answer in time");
      self->armTimer();
    });
  }

  // The connection is given up. Reads the database did not answer in time are answered
  // "unavailable" as the waiting read would be; reads on a connection that broke go to the
  // waiting read, which tries again on a fresh connection.
  void fail(bool timedOut, const std::string& why) {
    if (phase_ == Phase::Broken) return;
    const bool wasReady = phase_ == Phase::Ready;
    std::vector<AccountStore::LaterLookup> waiting;
    for (auto& item : items_)
      if (item.done) waiting.push_back(std::move(item.done));
    close();
    if (wasReady || !waiting.empty())
      logRefusal("database: an I/O thread's connection " + std::string(timedOut ? "got no answer in time" : "broke") +
                 " (" + withoutPasswords(trimmed(why), shared_->settings.url) + "); " + std::to_string(waiting.size()) +
                 " login(s) " + (timedOut ? "refused" : "handed to the store's pool"));
    else logRefusal("database: an I/O thread cannot connect: " + withoutPasswords(trimmed(why), shared_->settings.url));
    for (auto& done : waiting) {
      if (timedOut && shared_->settings.counters) ++shared_->settings.counters->errors;
      if (timedOut) done(Lookup<StoredAccount>::unavailable());
      else done(std::nullopt);
    }
  }

  net::io_context& loop_;
  std::shared_ptr<const PgLoopReads::Shared> shared_;
  PGconn* pg_ = nullptr;
  std::optional<net::posix::stream_descriptor> descriptor_;
  uint64_t generation_ = 0;  // of the descriptor: a wait armed on an earlier one is stale
  bool reading_ = false, writing_ = false;
  net::steady_timer timer_;
  bool timerArmed_ = false;
  SteadyClock::time_point deadline_;  // of the connecting, or of the front read
  Phase phase_ = Phase::Connecting;
  bool everReady_ = false;
  PostgresPollingStatusType step_ = PGRES_POLLING_WRITING;
  std::deque<Item> items_;
  size_t current_ = 0;  // the item whose results come next
  int unsynced_ = 0;    // reads sent since the last sync
  bool syncPosted_ = false;
};

// Every store's connections of one loop, kept by the loop's io_context and closed with it.
class LoopConnections : public net::execution_context::service {
 public:
  static inline net::execution_context::id id;
  explicit LoopConnections(net::execution_context& context) : service(context) {}

  struct OfStore {
    std::shared_ptr<const PgLoopReads::Shared> shared;
    std::vector<std::shared_ptr<LoopConnection>> connections;
    SteadyClock::time_point reopenAt{};
  };
  std::unordered_map<uint64_t, OfStore> stores;

 private:
  void shutdown() override {
    for (auto& entry : stores)
      for (auto& c : entry.second.connections) c->close();
    stores.clear();
  }
};

}  // namespace

PgLoopReads::PgLoopReads(PgLoopSettings settings) : shared_(std::make_shared<Shared>()) {
  shared_->settings = std::move(settings);
  shared_->id = nextStoreId++;
}

PgLoopReads::~PgLoopReads() { shared_->alive = false; }

bool PgLoopReads::start(net::io_context& loop, const std::string& parameter, AccountStore::LaterLookup done) {
  auto& all = net::use_service<LoopConnections>(loop);
  // Stores that are gone leave their connections behind; they close here.
  for (auto it = all.stores.begin(); it != all.stores.end();) {
    if (it->second.shared->alive) {
      ++it;
      continue;
    }
    for (auto& c : it->second.connections) c->close();
    it = all.stores.erase(it);
  }
  auto& mine = all.stores[shared_->id];
  if (!mine.shared) mine.shared = shared_;
  const auto& s = shared_->settings;
  const auto now = SteadyClock::now();
  auto& connections = mine.connections;
  const auto before = connections.size();
  connections.erase(std::remove_if(connections.begin(), connections.end(),
                                   [](const std::shared_ptr<LoopConnection>& c) { return c->finished(); }),
                    connections.end());
  if (connections.size() < before) mine.reopenAt = now + s.reopenPause;
  const bool stopping = s.stopBy && now >= SteadyClock::time_point(SteadyClock::duration(s.stopBy->load()));
  if (!stopping && static_cast<int>(connections.size()) < s.connectionsPerLoop && now >= mine.reopenAt) {
    auto fresh = std::make_shared<LoopConnection>(loop, shared_);
    connections.push_back(fresh);
    fresh->open();
  }
  // A connection whose batch of this turn is still open takes the read; otherwise the least busy.
  LoopConnection* best = nullptr;
  for (auto& c : connections) {
    if (!c->ready() || static_cast<int>(c->underWay()) >= s.readsPerConnection) continue;
    if (c->batching()) {
      best = c.get();
      break;
    }
    if (!best || c->underWay() < best->underWay()) best = c.get();
  }
  return best && best->read(parameter, std::move(done));
}

}  // namespace skarm::server
