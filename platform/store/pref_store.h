// The device store: string and 32-bit integer entries under 16-bit code-unit keys, kept in a
// SQLite file. Reads are served from memory so a frame never waits for the disk; writes are
// held as pending changes until save() commits them together.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace skarm {

// Whether what had been committed when it was asked for is kept. A commit is kept at once on
// a desktop; in a browser only once IndexedDB has confirmed it, which it does later, between
// frames, so the answer starts Pending there.
class SaveKeeping {
 public:
  enum class State { Pending, Kept, Failed };
  State state() const { return state_; }
  bool settled() const { return state_ != State::Pending; }
  bool kept() const { return state_ == State::Kept; }
  // Why it was not kept, and whether the storage is out of room; only once Failed.
  const std::string& why() const { return why_; }
  bool full() const { return full_; }

  void settle(bool ok, const std::string& why, bool full) {
    if (settled()) return;
    state_ = ok ? State::Kept : State::Failed;
    why_ = ok ? "" : why;
    full_ = !ok && full;
  }

 private:
  State state_ = State::Pending;
  std::string why_;
  bool full_ = false;
};

class PrefStore {
 public:
  // Opens or creates the store database file at `path` (parent folders created).
  // nullptr and a clear `error` when it cannot be opened or is not a store.
  static std::unique_ptr<PrefStore> open(const std::string& path, std::string& error);
  ~PrefStore();  // commits unsaved changes
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  std::u16string getString(std::u16string_view key) const;                           // "" if absent
  std::u16string getString(std::u16string_view key, std::u16string_view def) const;  // def if absent
  int32_t getInt(std::u16string_view key, int32_t def = 0) const;                    // def if absent
  void setString(std::u16string_view key, std::u16string_view value);
  void setInt(std::u16string_view key, int32_t value);
  bool hasKey(std::u16string_view key) const;

  // Commits all unsaved changes in one transaction. On failure the changes stay pending,
  // lastError() says why, and a later save() tries again. Where the commit is kept only once
  // it has been written through (a browser's IndexedDB), the save is reported Committed once
  // it has; a write-through that fails reports the save Failed, puts its changes back as
  // unsaved (so the next save tries again) and leaves its cause for takeLateError().
  bool save();
  // For a save the game must not go on without (the account's token): commits what is pending
  // as save() does, and answers once everything committed so far is kept, or is not (then
  // Failed with its cause; a commit that fails answers Failed at once). Routines wait for the
  // answer with waitUntilKept() (platform/store/keep_wait.h); on a desktop it is there at once.
  std::shared_ptr<const SaveKeeping> saveAndKeep();
  bool hasUnsavedChanges() const;
  const std::string& lastError() const { return lastError_; }
  // The last save failed because the device's storage is full.
  bool storageFull() const { return storageFull_; }

  // Proves that saves can reach the disk now, for a step that cannot be taken back once done
  // (the account's creation, whose token must be kept): what is pending is saved, and room
  // of kWritableMarginBytes is taken in the store's files and left to the saves that follow.
  // false, with lastError() and storageFull() as a failed save() leaves them, when it cannot.
  static constexpr int kWritableMarginBytes = 64 * 1024;
  bool proveWritable();
  // proveWritable() once its probe is kept too: in a browser, a probe committed in the page's
  // memory proves nothing until IndexedDB has taken it.
  std::shared_ptr<const SaveKeeping> proveWritableAndKept();

  struct Entry {
    std::u16string key;
    bool isInt;
    std::u16string text;
    int32_t number;
  };
  std::vector<Entry> entries() const;  // every entry, sorted by key code units

  // Told about every save that carries changes: when its commit starts, with the changes it
  // carries, and when it has committed or failed (and nothing of it reached the file). The
  // device-store fault trials log every save through it, to know what the file must hold
  // after the program is killed.
  enum class SaveStage { Starting, Committed, Failed };
  using SaveListener = std::function<void(SaveStage stage, const std::vector<Entry>& changes)>;
  void setSaveListener(SaveListener listener) { saveListener_ = std::move(listener); }

  // Rows found in the file that this store never writes (wrong types, odd byte counts).
  // They are left untouched on disk and not offered as entries.
  const std::vector<std::string>& openWarnings() const { return openWarnings_; }

  // Why a save that had committed was not kept after all (its write-through failed), once;
  // "" when none failed since the last call.
  std::string takeLateError() { return std::exchange(lateError_, std::string()); }

 private:
  using Value = std::variant<std::u16string, int32_t>;
  explicit PrefStore(sqlite3* db);
  void set(std::u16string_view key, Value value);
  bool loadRows(std::string& why);
  bool failSave(std::string why);
  bool commitPending();
  static Entry entryOf(const std::u16string& key, const Value& value);
  std::shared_ptr<const SaveKeeping> whenKept();
  std::shared_ptr<const SaveKeeping> failedKeeping() const;
  void writeThroughFailed(const std::vector<Entry>& changes, const std::string& why, bool full);
  // What a write-through still running when the store closes must not reach.
  struct Alive {
    PrefStore* store;
  };

  sqlite3* db_;
  std::map<std::u16string, Value, std::less<>> values_;
  std::map<std::u16string, Value, std::less<>> pending_;
  std::string lastError_;
  bool storageFull_ = false;
  std::vector<std::string> openWarnings_;
  SaveListener saveListener_;
  std::string lateError_;
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>(Alive{this});
};

}  // namespace skarm
