#include "platform/store/pref_store.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/text/utf.h"
#include "sqlite_shell.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

using test::fileSize;
using test::FileSizeLimit;
using test::runSqlite;
using test::TempDir;

std::unique_ptr<PrefStore> openOk(const std::string& path) {
  std::string error;
  auto store = PrefStore::open(path, error);
  EXPECT_TRUE(store) << error;
  return store;
}

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

TEST(PrefStoreTest, AnyCodeUnitsRoundTripThroughTheFile) {
  TempDir dir;
  const std::string path = dir.file("nested/folders/prefs.db");
  const std::pair<std::u16string, std::u16string> texts[] = {
      {u"plain", u"value"},
      {units({0x0000}), units({0x0000, 0x0000})},
      {units({u'a', 0x0000, u'b'}), units({0x0001, 0x001F, 0x007F})},
      {units({0xD800}), units({0xDFFF, u'x', 0xD83D})},
      {units({0xFFFF, 0xFFFE}), u"Кириллица \U0001F600"},
      {u"", u"empty key"},
      {u"empty value", u""},
      {std::u16string(500, u'k'), std::u16string(5000, 0xD801)},
  };
  const std::pair<std::u16string, int32_t> numbers[] = {
      {u"trophies", 0}, {u"min", INT32_MIN}, {u"max", INT32_MAX}, {units({0xDC00, 0x0000}), -6}};
  {
    auto store = openOk(path);
    ASSERT_TRUE(store);
    for (const auto& [k, v] : texts) store->setString(k, v);
    for (const auto& [k, v] : numbers) store->setInt(k, v);
    EXPECT_TRUE(store->save()) << store->lastError();
  }
  auto store = openOk(path);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->openWarnings().empty());
  for (const auto& [k, v] : texts) {
    EXPECT_TRUE(store->hasKey(k));
    EXPECT_EQ(store->getString(k, u"absent"), v) << toUtf8(k);
  }
  for (const auto& [k, v] : numbers) EXPECT_EQ(store->getInt(k, 99), v) << toUtf8(k);
  EXPECT_EQ(store->entries().size(), std::size(texts) + std::size(numbers));
  EXPECT_EQ(runSqlite(path, "PRAGMA journal_mode;"), "wal\n");
}

TEST(PrefStoreTest, AbsentKeysAndTheOtherTypeGiveTheDefault) {
  TempDir dir;
  auto store = openOk(dir.file("prefs.db"));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->getString(u"nothing"), u"");
  EXPECT_EQ(store->getString(u"nothing", u"true"), u"true");
  EXPECT_EQ(store->getInt(u"nothing"), 0);
  EXPECT_EQ(store->getInt(u"nothing", 5), 5);
  EXPECT_FALSE(store->hasKey(u"nothing"));

  store->setString(u"text", u"12");
  store->setInt(u"number", 12);
  EXPECT_EQ(store->getInt(u"text", -1), -1);
  EXPECT_EQ(store->getString(u"number"), u"");
  EXPECT_EQ(store->getString(u"number", u"def"), u"def");
  EXPECT_TRUE(store->hasKey(u"text"));
  EXPECT_TRUE(store->hasKey(u"number"));

  // A key takes the type of its latest write, in memory and in the file.
  store->setInt(u"text", 3);
  EXPECT_EQ(store->getInt(u"text"), 3);
  EXPECT_EQ(store->getString(u"text", u"def"), u"def");
  ASSERT_TRUE(store->save());
  store.reset();
  store = openOk(dir.file("prefs.db"));
  EXPECT_EQ(store->getInt(u"text"), 3);
  EXPECT_EQ(store->getString(u"number", u"def"), u"def");
}

TEST(PrefStoreTest, UnsavedChangesAreTrackedAndCommittedAtClose) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  {
    auto store = openOk(path);
    EXPECT_FALSE(store->hasUnsavedChanges());
    store->setString(u"a", u"1");
    EXPECT_TRUE(store->hasUnsavedChanges());
    ASSERT_TRUE(store->save());
    EXPECT_FALSE(store->hasUnsavedChanges());
    // Writing what is already there changes nothing.
    store->setString(u"a", u"1");
    EXPECT_FALSE(store->hasUnsavedChanges());
    store->setInt(u"a", 1);
    EXPECT_TRUE(store->hasUnsavedChanges());
    store->setString(u"b", u"never saved explicitly");
  }
  auto store = openOk(path);
  EXPECT_EQ(store->getInt(u"a"), 1);
  EXPECT_EQ(store->getString(u"b"), u"never saved explicitly");
}

TEST(PrefStoreTest, EntriesAreSortedByCodeUnits) {
  TempDir dir;
  auto store = openOk(dir.file("prefs.db"));
  for (const auto& key : {units({0xFFFF}), std::u16string(u"b"), units({0xD800}), std::u16string(u"ab"),
                          std::u16string(u""), std::u16string(u"a"), units({u'a', 0x0000})}) {
    store->setString(key, key + u"!");
  }
  store->setInt(u"n", 7);
  const auto entries = store->entries();
  std::vector<std::u16string> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  const std::vector<std::u16string> expected = {u"",  u"a", units({u'a', 0x0000}), u"ab",
                                                u"b", u"n", units({0xD800}),       units({0xFFFF})};
  EXPECT_EQ(keys, expected);
  for (const auto& e : entries) {
    if (e.key == u"n") {
      EXPECT_TRUE(e.isInt);
      EXPECT_EQ(e.number, 7);
    } else {
      EXPECT_FALSE(e.isInt);
      EXPECT_EQ(e.text, e.key + u"!");
    }
  }
}

TEST(PrefStoreTest, FilesThatAreNotStoresAreRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("a folder"));
  std::ofstream(dir.file("notes.txt")) << "just some notes\n";
  std::ofstream(dir.file("blocker")) << "x";
  runSqlite(dir.file("other.db"), "CREATE TABLE scores(name TEXT, points INTEGER);");
  for (const std::string& path : {dir.file("a folder"), dir.file("notes.txt"), dir.file("blocker/prefs.db"),
                                  dir.file("other.db"), std::string()}) {
    std::string error;
    EXPECT_FALSE(PrefStore::open(path, error)) << path;
    EXPECT_NE(error.find("store"), std::string::npos) << path << ": " << error;
  }
  // The refused database is left as it was.
  EXPECT_EQ(runSqlite(dir.file("other.db"), "SELECT name FROM sqlite_master;"), "scores\n");
  // An empty file is a new store.
  std::ofstream(dir.file("empty.db")).flush();
  EXPECT_TRUE(openOk(dir.file("empty.db")));
}

TEST(PrefStoreTest, ForeignRowsAreSkippedAndKept) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  {
    auto store = openOk(path);
    store->setString(u"good", u"yes");
  }
  // Rows this store never writes: a text key, an odd byte count, a real number, a 64-bit number.
  runSqlite(path,
            "INSERT INTO prefs VALUES ('textkey', x'6100'), (x'610062', x'6100'), (x'6200', x'610062'),"
            " (x'6300', 1.5), (x'6400', 4294967296), (x'6500', NULL), (x'6600', 42);");
  auto store = openOk(path);
  EXPECT_EQ(store->openWarnings().size(), 6u);
  EXPECT_EQ(store->getString(u"good"), u"yes");
  EXPECT_EQ(store->getInt(u"f"), 42);
  EXPECT_FALSE(store->hasKey(u"c"));
  EXPECT_FALSE(store->hasKey(u"d"));
  store->setString(u"good", u"still");
  ASSERT_TRUE(store->save());
  EXPECT_EQ(runSqlite(path, "SELECT count(*) FROM prefs;"), "8\n");
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// The store holds the account's token: its folders, the file and the SQLite companions are the
// user's alone whatever the umask, and a store an older build left open to everyone is closed.
TEST(PrefStoreTest, TheStoreAndTheFoldersItMakesArePrivateWhateverTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    TempDir dir;
    const std::string path = dir.file("data/game/prefs.db");
    const mode_t old = ::umask(mask);
    {
      auto store = openOk(path);
      store->setString(u"Token", u"secret");
      ASSERT_TRUE(store->save());
      for (const std::string& p : {dir.file("data"), dir.file("data/game")}) EXPECT_EQ(modeOf(p), 0700u) << p;
      for (const std::string& p : {path, path + "-wal", path + "-shm"}) EXPECT_EQ(modeOf(p), 0600u) << p;
    }
    ::chmod(path.c_str(), 0644);
    EXPECT_TRUE(openOk(path));
    EXPECT_EQ(modeOf(path), 0600u);
    ::umask(old);
  }
  // A folder the player chose that was there already keeps its own mode.
  TempDir dir;
  std::filesystem::create_directory(dir.file("mine"));
  ::chmod(dir.file("mine").c_str(), 0755);
  EXPECT_TRUE(openOk(dir.file("mine/prefs.db")));
  EXPECT_EQ(modeOf(dir.file("mine")), 0755u);
}

// A real device without room: while the limit lives, this process's files may not grow past a
// few kilobytes.
TEST(PrefStoreTest, ASaveOnAFullDeviceFailsAndSaysTheStorageIsFull) {
  TempDir dir;
  auto store = openOk(dir.file("prefs.db"));
  const FileSizeLimit limit(10000);
  store->setString(u"Token", std::u16string(20000, u'k'));
  EXPECT_FALSE(store->save());
  EXPECT_TRUE(store->storageFull());
  EXPECT_TRUE(store->hasUnsavedChanges()) << "the changes must wait for room, not be lost";
}

TEST(PrefStoreTest, AFailedSaveKeepsTheChangesPending) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  auto store = openOk(path);
  store->setString(u"first", u"1");
  ASSERT_TRUE(store->save());

  // Pull the table away under the open store so the next commit cannot happen.
  runSqlite(path, "ALTER TABLE prefs RENAME TO hidden;");
  store->setString(u"second", u"2");
  EXPECT_FALSE(store->save());
  EXPECT_FALSE(store->lastError().empty());
  EXPECT_TRUE(store->hasUnsavedChanges());
  EXPECT_EQ(store->getString(u"second"), u"2");

  runSqlite(path, "ALTER TABLE hidden RENAME TO prefs;");
  EXPECT_TRUE(store->save()) << store->lastError();
  EXPECT_FALSE(store->hasUnsavedChanges());
  store.reset();
  store = openOk(path);
  EXPECT_EQ(store->getString(u"first"), u"1");
  EXPECT_EQ(store->getString(u"second"), u"2");
}

TEST(PrefStoreTest, TheSaveListenerHearsEverySaveWithItsChangesAndHowItEnded) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  std::vector<std::pair<PrefStore::SaveStage, std::vector<std::u16string>>> heard;  // outlives the store
  auto store = openOk(path);
  store->setSaveListener([&](PrefStore::SaveStage stage, const std::vector<PrefStore::Entry>& changes) {
    std::vector<std::u16string> keys;
    for (const auto& e : changes)
      keys.push_back(e.key + u"=" + (e.isInt ? fromUtf8(std::to_string(e.number)) : e.text));
    heard.emplace_back(stage, keys);
  });
  using Stage = PrefStore::SaveStage;
  using Heard = decltype(heard);
  store->setString(u"b", u"2");
  store->setInt(u"a", 7);
  ASSERT_TRUE(store->save());
  EXPECT_EQ(heard, (Heard{{Stage::Starting, {u"a=7", u"b=2"}}, {Stage::Committed, {u"a=7", u"b=2"}}}));
  // Nothing to commit, nothing to hear; an equal value is no change.
  heard.clear();
  store->setString(u"b", u"2");
  ASSERT_TRUE(store->save());
  EXPECT_TRUE(heard.empty());

  runSqlite(path, "ALTER TABLE prefs RENAME TO hidden;");
  store->setString(u"c", u"3");
  EXPECT_FALSE(store->save());
  EXPECT_EQ(heard, (Heard{{Stage::Starting, {u"c=3"}}, {Stage::Failed, {u"c=3"}}}));
  runSqlite(path, "ALTER TABLE hidden RENAME TO prefs;");
}

// The probe is a real commit: the write-ahead log grows by it. It leaves no trace among the
// entries, and what is pending is simply saved.
TEST(PrefStoreTest, ProvingTheStoreWritableCommitsToTheDiskAndLeavesTheEntriesAlone) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  auto store = openOk(path);
  store->setString(u"Token", u"abc");
  ASSERT_TRUE(store->save());
  const off_t walBefore = fileSize(path + "-wal");
  ASSERT_TRUE(store->proveWritable()) << store->lastError();
  EXPECT_GT(fileSize(path + "-wal"), walBefore);
  EXPECT_EQ(store->entries().size(), 1u);

  store->setInt(u"trophies", 10);
  ASSERT_TRUE(store->proveWritable());
  EXPECT_FALSE(store->hasUnsavedChanges());
  store.reset();
  EXPECT_EQ(runSqlite(path, "SELECT count(*) FROM prefs;"), "2\n");
  store = openOk(path);
  EXPECT_TRUE(store->openWarnings().empty());
  EXPECT_EQ(store->getInt(u"trophies"), 10);
}

// A device without room for one more page: the files may not grow past the log as it is. The
// proof fails as full, and so does the save of what is pending.
TEST(PrefStoreTest, AStoreWithoutRoomFailsItsProofAsFull) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  auto store = openOk(path);
  store->setString(u"Token", u"abc");
  ASSERT_TRUE(store->save());
  const off_t wal = fileSize(path + "-wal");
  ASSERT_GT(wal, 0);
  const FileSizeLimit limit(wal);
  EXPECT_FALSE(store->proveWritable());
  EXPECT_TRUE(store->storageFull());
  store->setString(u"Token", u"def");
  EXPECT_FALSE(store->proveWritable());
  EXPECT_TRUE(store->hasUnsavedChanges()) << "what is pending must wait for room, not be lost";
}

// On a desktop the commit is the keep: what a routine waits for is answered at once, so the
// desktop's start-up costs no frame for it (a failed commit's answer: ATokenThatCannotBeSaved...).
TEST(PrefStoreTest, ASaveThatMustBeKeptIsAnsweredAtOnceOnTheDesktop) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  auto store = openOk(path);
  store->setString(u"Token", u"abc");
  EXPECT_EQ(store->saveAndKeep()->state(), SaveKeeping::State::Kept);
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_TRUE(store->saveAndKeep()->kept()) << "nothing pending: what was committed is kept";
  EXPECT_TRUE(store->proveWritableAndKept()->kept());
}

// A device with only a little room: whatever the room, a store that passes its proof keeps
// the save that follows it (the token's, with the entries a first start writes), so an
// account is never made that the device then cannot keep.
TEST(PrefStoreTest, AProvedStoreHasRoomForTheSaveThatFollows) {
  int proved = 0, refused = 0;
  for (off_t room = 0; room <= off_t{160} * 1024; room += off_t{2} * 1024) {
    SCOPED_TRACE("room " + std::to_string(room));
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    auto store = openOk(path);
    store->setString(u"music", u"True");
    ASSERT_TRUE(store->save());
    const off_t largest = std::max(fileSize(path), fileSize(path + "-wal"));
    bool kept = true;
    {
      const FileSizeLimit limit(largest + room);
      if (!store->proveWritable()) {
        ++refused;
        EXPECT_TRUE(store->storageFull()) << store->lastError();
        continue;
      }
      ++proved;
      store->setString(u"Token", std::u16string(30, u'T'));
      for (int i = 0; i < 20; ++i)
        store->setString(u"key" + std::u16string(1, static_cast<char16_t>(u'a' + i)), u"False");
      kept = store->save();
    }
    EXPECT_TRUE(kept) << store->lastError();
  }
  EXPECT_GT(proved, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace skarm
