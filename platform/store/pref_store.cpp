#include "platform/store/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/store/write_through.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

// Marks the file as ours, so a stray database (or another program's) is never taken for a store.
constexpr int32_t kApplicationId = 0x534B524D;  // "SKRM"
constexpr int kDefaultBusyTimeoutMs = 1000;

// Keys and values are BLOBs of the exact code units; a string value is a BLOB and an integer
// value a SQLite integer, so the column's own type tells the two apart.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key BLOB PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string message(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool exec(sqlite3* db, const char* sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  error = msg ? msg : message(db);
  sqlite3_free(msg);
  return false;
}

// Runs a statement that yields one row and returns its first column as text.
bool queryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error = message(db);
    return false;
  }
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    error = rc == SQLITE_DONE ? "no result" : message(db);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string blobBytes(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  const int size = sqlite3_column_bytes(stmt, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// The store holds the account's token: folders it creates are the user's alone (0700), whatever
// the umask. A folder that was there already (a --data folder the player chose) keeps its mode.
bool makePrivateFolders(const std::filesystem::path& folder, std::string& error) {
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0) {
      ::chmod(at.c_str(), 0700);
    } else if (const int why = errno; why != EEXIST && !isFolder(at)) {  // some systems say EINVAL for "/"
      error = "cannot create the store folder " + folder.string() + ": " + std::strerror(why);
      return false;
    }
  }
  return true;
}

// A new store file is the user's alone (0600) from its first byte, whatever the umask; SQLite
// gives its -wal and -shm companions the file's own mode. An existing file is left for the
// checks below: it may be no store at all.
void createPrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;  // there already, or not creatable: opening it says which
  ::fchmod(fd, 0600);
  ::close(fd);
}

// A store an older build left readable by everyone becomes private, with its companions.
void makeStorePrivate(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
}

}  // namespace

std::unique_ptr<PrefStore> PrefStore::open(const std::string& path, std::string& error) {
  // SQLite takes "" for a throw-away database, which would silently lose every save.
  if (path.empty()) {
    error = "cannot open the store: no file name given";
    return nullptr;
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !makePrivateFolders(parent, error)) return nullptr;
  createPrivateFile(path);

  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "cannot open the store " + path + ": " + message(db);
    sqlite3_close_v2(db);
    return nullptr;
  }
  std::unique_ptr<PrefStore> store(new PrefStore(db));
  sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);

  auto fail = [&](const std::string& why) {
    error = "cannot open the store " + path + ": " + why;
    store->pending_.clear();
    return nullptr;
  };

  std::string why, appId, tableCount;
  if (!queryText(db, "PRAGMA application_id", appId, why)) return fail(why);
  if (!queryText(db, "SELECT count(*) FROM sqlite_master", tableCount, why)) return fail(why);
  if (appId == "0" && tableCount == "0") {
    // A new (or empty) file: make it a store. WAL must be chosen outside a transaction.
    std::string mode;
    if (!queryText(db, "PRAGMA journal_mode=WAL", mode, why)) return fail(why);
    if (!exec(db, "BEGIN IMMEDIATE", why)) return fail(why);
    const std::string init = std::string(kCreateTable) + "; PRAGMA application_id=" + std::to_string(kApplicationId);
    if (!exec(db, init.c_str(), why) || !exec(db, "COMMIT", why)) {
      exec(db, "ROLLBACK", why);
      return fail(why);
    }
  } else if (appId != std::to_string(kApplicationId)) {
    return fail("the file is another program's database, not a game store");
  }

  std::string mode;
  if (!queryText(db, "PRAGMA journal_mode=WAL", mode, why)) return fail(why);
  if (mode != "wal") store->openWarnings_.push_back("the store runs in journal mode " + mode + ", not WAL");
  if (!exec(db, "PRAGMA synchronous=FULL", why)) return fail(why);
  if (!exec(db, kCreateTable, why)) return fail(why);

  if (!store->loadRows(why)) return fail(why);
  makeStorePrivate(path);
  return store;
}

// Reads every row into memory; rows of a shape this store never writes are skipped with a warning.
bool PrefStore::loadRows(std::string& why) {
  Statement select(db_, "SELECT key, value FROM prefs");
  if (!select.get()) {
    why = message(db_);
    return false;
  }
  int rc;
  size_t row = 0;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    ++row;
    const std::string keyBytes = blobBytes(select.get(), 0);
    if (sqlite3_column_type(select.get(), 0) != SQLITE_BLOB || keyBytes.size() % 2 != 0) {
      openWarnings_.push_back("row " + std::to_string(row) + ": the key is not a code-unit text; skipped");
      continue;
    }
    std::u16string key = fromBytes16(keyBytes);
    const int type = sqlite3_column_type(select.get(), 1);
    if (type == SQLITE_INTEGER) {
      const sqlite3_int64 n = sqlite3_column_int64(select.get(), 1);
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        values_.emplace(std::move(key), static_cast<int32_t>(n));
        continue;
      }
    } else if (type == SQLITE_BLOB) {
      const std::string valueBytes = blobBytes(select.get(), 1);
      if (valueBytes.size() % 2 == 0) {
        values_.emplace(std::move(key), fromBytes16(valueBytes));
        continue;
      }
    }
    openWarnings_.push_back("row " + std::to_string(row) +
                            ": the value is neither a 32-bit integer nor a code-unit text; skipped");
  }
  if (rc != SQLITE_DONE) {
    why = message(db_);
    return false;
  }
  return true;
}

PrefStore::PrefStore(sqlite3* db) : db_(db) {}

PrefStore::~PrefStore() {
  if (!pending_.empty()) save();
  alive_.reset();
  sqlite3_close_v2(db_);
}

std::u16string PrefStore::getString(std::u16string_view key) const { return getString(key, u""); }

std::u16string PrefStore::getString(std::u16string_view key, std::u16string_view def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::u16string(def);
  const auto* text = std::get_if<std::u16string>(&it->second);
  return text ? *text : std::u16string(def);
}

int32_t PrefStore::getInt(std::u16string_view key, int32_t def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* number = std::get_if<int32_t>(&it->second);
  return number ? *number : def;
}

bool PrefStore::hasKey(std::u16string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::setString(std::u16string_view key, std::u16string_view value) { set(key, std::u16string(value)); }

void PrefStore::setInt(std::u16string_view key, int32_t value) { set(key, value); }

void PrefStore::set(std::u16string_view key, Value value) {
  // Memory always holds the file plus the pending changes, so an equal value needs no write;
  // this keeps a controller that rewrites the same value every frame from syncing the disk.
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  if (it == values_.end()) it = values_.emplace(std::u16string(key), value).first;
  else it->second = value;
  pending_.insert_or_assign(it->first, std::move(value));
}

bool PrefStore::hasUnsavedChanges() const { return !pending_.empty(); }

bool PrefStore::failSave(std::string why) {
  // No space left, over the user's quota or past the largest file allowed: all of them mean
  // the device keeps nothing more. SQLite names only the first "full"; for the others the
  // failed write's errno is still the last one set.
  const int lastErrno = errno;
  const int ext = sqlite3_extended_errcode(db_);
  const int sys = sqlite3_system_errno(db_) ? sqlite3_system_errno(db_) : lastErrno;
  storageFull_ = (ext & 0xff) == SQLITE_FULL ||
                 (ext == SQLITE_IOERR_WRITE && (sys == ENOSPC || sys == EDQUOT || sys == EFBIG));
  lastError_ = "saving the store failed: " + std::move(why);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool PrefStore::commitPending() {
  std::string why;
  if (!exec(db_, "BEGIN IMMEDIATE", why)) return failSave(why);
  {
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)");
    if (!upsert.get()) return failSave(message(db_));
    for (const auto& [key, value] : pending_) {
      const std::string keyBytes = toBytes16(key);
      sqlite3_bind_blob(upsert.get(), 1, keyBytes.data(), static_cast<int>(keyBytes.size()), SQLITE_TRANSIENT);
      if (const auto* number = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int(upsert.get(), 2, *number);
      } else {
        const std::string valueBytes = toBytes16(std::get<std::u16string>(value));
        sqlite3_bind_blob(upsert.get(), 2, valueBytes.data(), static_cast<int>(valueBytes.size()), SQLITE_TRANSIENT);
      }
      const int rc = sqlite3_step(upsert.get());
      sqlite3_reset(upsert.get());
      sqlite3_clear_bindings(upsert.get());
      if (rc != SQLITE_DONE) return failSave(message(db_));
    }
  }
  if (!exec(db_, "COMMIT", why)) return failSave(why);
  return true;
}

bool PrefStore::save() {
  if (pending_.empty()) return true;
  std::vector<Entry> changes;
  for (const auto& [key, value] : pending_) changes.push_back(entryOf(key, value));
  if (saveListener_) saveListener_(SaveStage::Starting, changes);
  const bool committed = commitPending();
  if (!committed) {
    if (saveListener_) saveListener_(SaveStage::Failed, changes);
    return false;
  }
  pending_.clear();
  lastError_.clear();
  storageFull_ = false;
  const char* file = sqlite3_db_filename(db_, "main");
  writeThrough(file ? file : "", [alive = std::weak_ptr<Alive>(alive_), listener = saveListener_, changes](
                                     bool ok, const std::string& why, bool full) {
    if (listener) listener(ok ? SaveStage::Committed : SaveStage::Failed, changes);
    if (auto store = alive.lock(); store && !ok) store->store->writeThroughFailed(changes, why, full);
  });
  return true;
}

std::shared_ptr<const SaveKeeping> PrefStore::whenKept() {
  auto keeping = std::make_shared<SaveKeeping>();
  // A write-through asked for now starts after every commit made so far, so its answer covers
  // them all, this one's and any still on their way.
  const char* file = sqlite3_db_filename(db_, "main");
  writeThrough(file ? file : "",
               [keeping](bool ok, const std::string& why, bool full) { keeping->settle(ok, why, full); });
  return keeping;
}

std::shared_ptr<const SaveKeeping> PrefStore::failedKeeping() const {
  auto keeping = std::make_shared<SaveKeeping>();
  keeping->settle(false, lastError_, storageFull_);
  return keeping;
}

std::shared_ptr<const SaveKeeping> PrefStore::saveAndKeep() { return save() ? whenKept() : failedKeeping(); }

std::shared_ptr<const SaveKeeping> PrefStore::proveWritableAndKept() {
  return proveWritable() ? whenKept() : failedKeeping();
}

void PrefStore::writeThroughFailed(const std::vector<Entry>& changes, const std::string& why, bool full) {
  // The file has them; what was not kept is what the next save must carry again, unless the
  // game has written a newer value meanwhile.
  for (const Entry& change : changes) {
    if (pending_.count(change.key)) continue;
    if (change.isInt) pending_[change.key] = change.number;
    else pending_[change.key] = change.text;
  }
  lastError_ = why;
  storageFull_ = full;
  lateError_ = why;
}

bool PrefStore::proveWritable() {
  if (!pending_.empty() && !save()) return false;
  // Proving that one small commit fits is not enough: the next save (the token's) needs room
  // of its own, and a device with just a few pages left would pass the probe and then keep
  // nothing. So the probe takes the room of kWritableMarginBytes and leaves it to the saves
  // that follow: a row that large, written and removed in one committed transaction, grows
  // the log by its pages; the checkpoint moves them into the file, where they stay as free
  // pages; and it restarts the log, so the next commits are written over frames that are
  // already on the disk. The probe's key is one byte long: every key the store writes is
  // whole code units, so it can never meet an entry.
  std::string why;
  if (!exec(db_, "BEGIN IMMEDIATE", why)) return failSave(why);
  const std::string probe = "INSERT OR REPLACE INTO prefs(key, value) VALUES(X'00', zeroblob(" +
                            std::to_string(kWritableMarginBytes) + ")); DELETE FROM prefs WHERE key = X'00'";
  if (!exec(db_, probe.c_str(), why)) return failSave(why);
  if (!exec(db_, "COMMIT", why)) return failSave(why);
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) != SQLITE_OK)
    return failSave("the checkpoint after the probe: " + message(db_));
  lastError_.clear();
  storageFull_ = false;
  return true;
}

PrefStore::Entry PrefStore::entryOf(const std::u16string& key, const Value& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return {key, true, u"", *number};
  return {key, false, std::get<std::u16string>(value), 0};
}

std::vector<PrefStore::Entry> PrefStore::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back(entryOf(key, value));
  return out;
}

}  // namespace skarm
