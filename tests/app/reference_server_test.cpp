// The game against the reference game server, both as the players run them: a first start
// creates the account, a second start only logs in, and a ban stops the third at its panel.
#include <gtest/gtest.h>

#include "tests/app/child_process.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {
namespace {

TEST(ReferenceServer, TheGameCreatesLogsInAndMeetsABan) {
  TempDir dir;
  const std::string db = dir.file("server.sqlite3");
  std::string url;
  {
    BackgroundProgram server(SKARM_SERVER_BINARY, {"--db", db, "--bind", "127.0.0.1", "--port", "0"});
    ASSERT_TRUE(server.started());
    const std::string listening = server.waitForLine("listening on ");
    ASSERT_FALSE(listening.empty()) << "the server did not start";
    url = listening.substr(std::string("listening on ").size());

    ASSERT_TRUE(writeFile(dir.file("start.txt"), "until-scene MenuScene 900\n"));
    const std::vector<std::string> start{"--headless", "--server",           url, "--data", dir.file("game"),
                                         "--script",   dir.file("start.txt")};
    const ProgramRun first = runProgram(SKARM_BINARY, start);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ProgramRun firstStore = runProgram(SKARM_BINARY, {"store", "dump", "--raw", "--data", dir.file("game")});
    ASSERT_EQ(firstStore.exitCode, 0) << firstStore.err;
    const ProgramRun firstDump = runProgram(SKARM_BINARY, {"store", "dump", "--data", dir.file("game")});
    EXPECT_NE(firstDump.out.find("\"Token\": \"<hidden: 30 code units>\""), std::string::npos) << firstDump.out;
    EXPECT_NE(firstDump.out.find("\"tag\": \"#"), std::string::npos) << firstDump.out;

    // A second start logs in with the same token: the store comes out exactly the same.
    const ProgramRun second = runProgram(SKARM_BINARY, start);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const ProgramRun secondStore = runProgram(SKARM_BINARY, {"store", "dump", "--raw", "--data", dir.file("game")});
    EXPECT_EQ(secondStore.out, firstStore.out) << "a second start must keep the account";
  }
  // The one account there is has id 1; the admin command works on the stopped server's file.
  const ProgramRun ban = runProgram(SKARM_SERVER_BINARY, {"admin", "--db", db, "ban", "1"});
  ASSERT_EQ(ban.exitCode, 0) << ban.out << ban.err;
  BackgroundProgram server(SKARM_SERVER_BINARY, {"--db", db, "--bind", "127.0.0.1", "--port", "0"});
  const std::string listening = server.waitForLine("listening on ");
  ASSERT_FALSE(listening.empty());
  url = listening.substr(std::string("listening on ").size());
  ASSERT_TRUE(writeFile(dir.file("banned.txt"), "frames 120\ndump-scene " + dir.file("banned.json") + "\n"));
  const ProgramRun third = runProgram(
      SKARM_BINARY, {"--headless", "--server", url, "--data", dir.file("game"), "--script", dir.file("banned.txt")});
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(third.out.find("scene MenuScene"), std::string::npos) << third.out;
  const std::string dump = readFile(dir.file("banned.json"));
  EXPECT_NE(dump.find("\"name\": \"BannedPanel\", \"tag\": \"Untagged\", \"layer\": 5, \"active\": true"),
            std::string::npos)
      << dump;
}

}  // namespace
}  // namespace skarm::test
