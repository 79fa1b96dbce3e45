// A store save must survive the program being killed straight after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/pref_store.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

TEST(PrefStoreKillTest, ASavedEntrySurvivesSigkill) {
  test::TempDir dir;
  const std::string path = dir.file("prefs.db");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    std::string error;
    auto store = PrefStore::open(path, error);
    if (!store) _exit(2);
    store->setString(u"Token", std::u16string(u"abc\0def", 7));
    store->setInt(u"trophies", 16);
    if (!store->save()) _exit(3);
    // An entry written after the save, never committed, must not break the saved ones.
    store->setString(u"later", u"lost");
    const char byte = 'y';
    if (write(ready[1], &byte, 1) != 1) _exit(4);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not reach its save";
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string error;
  auto store = PrefStore::open(path, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->getString(u"Token"), std::u16string(u"abc\0def", 7));
  EXPECT_EQ(store->getInt(u"trophies"), 16);
  EXPECT_FALSE(store->hasKey(u"later"));
}

}  // namespace
}  // namespace skarm
