// The skarm program itself, run as a child process: the headless runner against a scripted
// server, its exit codes, the scene dump, and the store tool.
#include <gtest/gtest.h>

#include <sstream>

#include "core/utils_my.h"
#include "net/records_json.h"
#include "platform/json/json_record.h"
#include "platform/text/utf.h"
#include "tests/app/child_process.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {
namespace {

// 30 ASCII characters, so 30 UTF-16 code units: the count the store dump shows in place of the
// token.
const std::string kToken = "tok0123456789abcdefghijklmnopq";

class ProgramTest : public ::testing::Test {
 protected:
  ProgramRun skarm(const std::vector<std::string>& args) { return runProgram(SKARM_BINARY, args); }
  // Runs of one test share the data folder and the server, so a later run starts from the store an
  // earlier one left. The script file is overwritten each time.
  ProgramRun headless(const std::string& script, std::vector<std::string> extra = {}) {
    const std::string path = dir.file("script.txt");
    EXPECT_TRUE(writeFile(path, script));
    std::vector<std::string> args{"--headless", "--server", server.baseUrl(), "--data", data(), "--script", path};
    args.insert(args.end(), extra.begin(), extra.end());
    return skarm(args);
  }
  std::string data() const { return dir.file("data"); }
  // A test that needs the menu calls this first: /create hands out the token and /login answers
  // with the account. The coins and trophies are plain values that can be looked for in the store
  // afterwards.
  void scriptAccount() {
    Account account;
    account.ID = 1;
    account.coins = 40;
    account.trophies = 12;
    *account.flag(u"Varla") = u"True";
    server.script("/create", {kToken});
    server.script("/login", {writeAccount(account)});
  }

  TempDir dir;
  ScriptedServer server;
};

TEST_F(ProgramTest, AHeadlessScriptLogsInAndReachesTheMenu) {
  scriptAccount();
  // The script also covers the comment syntax: a line that starts with # and a # after a command
  // are both skipped. 600 is the most frames until-scene may take before the run fails.
  const ProgramRun run = headless("# first start\nuntil-scene MenuScene 600   # well within\nframes 2\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.outLines(), (std::vector<std::string>{"scene LoadingScene", "scene MenuScene"}));
  const auto requests = server.requests();
  // The exact count matters as much as the paths: a second login or an extra request would fail
  // here, before the entries are indexed.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/create");
  EXPECT_EQ(requests[1].path, "/login");
  // With the account there, the menu asks ahead for the next battle's seed.
  EXPECT_EQ(requests[2].path, "/battle_seed");

  // The account landed in the data folder's store.
  const ProgramRun dump = skarm({"store", "dump", "--data", data()});
  // A second process reads the folder after the first has exited, so this checks what was written
  // to disk and not what the game held in memory.
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"tag\": \"#2PP\""), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"trophies\": 12"), std::string::npos) << dump.out;
  // The token is never shown in the clear; --raw has its exact code units.
  EXPECT_NE(dump.out.find("\"Token\": \"<hidden: 30 code units>\""), std::string::npos) << dump.out;
  // The token is searched for in the whole dump, so it may not turn up under another key either.
  EXPECT_EQ(dump.out.find(kToken), std::string::npos) << dump.out;
  const ProgramRun raw = skarm({"store", "dump", "--raw", "--data", data()});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  std::string units;
  // Builds the decimal list that --raw prints: "tok" becomes "116, 111, 107", and so on for all 30
  // characters.
  for (char c : kToken) units += (units.empty() ? "" : ", ") + std::to_string(static_cast<unsigned>(c));
  EXPECT_NE(raw.out.find("\"value\": [" + units + "]"), std::string::npos) << raw.out;
}

// `--report-first-menu-frame` says so once, after the menu's first frame, and only when asked;
// a run that never reaches the menu never says it. In a window it comes after the swap.
TEST_F(ProgramTest, TheFirstMenuFrameIsReportedOnceAndOnlyWhenAsked) {
  scriptAccount();
  // The five frames after the menu appears leave room for a repeated report, which the exact
  // comparison of lines would catch.
  const std::string toMenu = "until-scene MenuScene 600\nframes 5\n";
  const std::vector<std::string> menu{"scene LoadingScene", "scene MenuScene"};
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> extra;
    bool serverDown;
    std::vector<std::string> lines;
  } cases[] = {
      {"asked", toMenu, {"--report-first-menu-frame"}, false, {menu[0], menu[1], "first menu frame"}},
      {"not asked", toMenu, {}, false, menu},
      // Last: the server stays down from here on.
      {"asked, the menu never reached",
       "frames 3\n",
       {"--report-first-menu-frame"},
       true,
       {"scene LoadingScene", "log no connection to the game server; retrying in 1 s"}},
  };
  // The cases run in order on one server and one data folder. Since nothing restarts the server
  // inside the loop, a case that needs it has to come before the one that stops it.
  for (const Case& c : cases) {
    if (c.serverDown) server.stop();
    const ProgramRun run = headless(c.script, c.extra);
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(run.outLines(), c.lines) << c.what;
  }
#if SKARM_TEST_WINDOW
  // The last case stopped the server, and the window run has to reach the menu.
  server.start();
  const std::string path = dir.file("window-script.txt");
  ASSERT_TRUE(writeFile(path, toMenu));
  // headless() would add --headless, so the command line is built here. env sets the two SDL
  // variables for the child alone and then runs the binary, which lets the window build work
  // without a display or a sound device.
  const ProgramRun window = runProgram(
      "/usr/bin/env", {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", SKARM_BINARY, "--server", server.baseUrl(),
                       "--data", data(), "--script", path, "--report-first-menu-frame"});
  ASSERT_EQ(window.exitCode, 0) << window.err;
  EXPECT_EQ(window.outLines(), (std::vector<std::string>{menu[0], menu[1], "first menu frame"}));
#endif
}

#if SKARM_TEST_WINDOW
// A window sends a returning player's login while it opens: the server sees it once, and with
// the server down the loading screen says so within the same first frames as before.
TEST_F(ProgramTest, AWindowLogsAReturningPlayerInOnceAndSaysWhenTheServerIsDown) {
  scriptAccount();
  // The first run creates the player and leaves the token in the data folder; that makes the
  // window runs below those of a returning player.
  ASSERT_EQ(headless("until-scene MenuScene 600\n").exitCode, 0);
  struct Case {
    const char* what;
    std::string script;
    bool serverDown;
    std::vector<std::string> lines;
    size_t logins;
  } cases[] = {
      {"up", "until-scene MenuScene 600\nframes 5\n", false, {"scene LoadingScene", "scene MenuScene"}, 1},
      {"down", "frames 3\n", true, {"scene LoadingScene", "log no connection to the game server; retrying in 1 s"}, 0},
  };
  for (const Case& c : cases) {
    if (c.serverDown) server.stop();
    // The server's list keeps growing over the test and already holds the headless run's login, so
    // each case compares the count before and after its own run.
    const size_t before = server.requestsTo("/login").size();
    const std::string path = dir.file("window-script.txt");
    ASSERT_TRUE(writeFile(path, c.script));
    const ProgramRun run = runProgram("/usr/bin/env",
                                      {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", SKARM_BINARY, "--server",
                                       server.baseUrl(), "--data", data(), "--script", path});
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(run.outLines(), c.lines) << c.what;
    EXPECT_EQ(server.requestsTo("/login").size() - before, c.logins) << c.what;
  }
}

// A window run loads its GL driver while the game sets itself up. A run that ends before its
// window opens still says why, with its own exit code, and neither hangs nor crashes on the
// way out while that loading is under way or done.
TEST_F(ProgramTest, AWindowRunThatEndsBeforeItsWindowOpensSaysWhy) {
  // "short" has 5 characters where the setting needs 40, so the run must fail on its settings. The
  // other file fails on its script, because "many" is not a number.
  ASSERT_TRUE(writeFile(dir.file("bad.toml"), "keyEncryptStorage = \"short\"\n"));
  ASSERT_TRUE(writeFile(dir.file("bad-script.txt"), "frames many\n"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"--settings", dir.file("bad.toml"), "--frames", "1"}, 1, "40 characters"},
      {{"--script", dir.file("bad-script.txt")}, 1, "frames needs a whole number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", SKARM_BINARY, "--data", data()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = runProgram("/usr/bin/env", args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // No scene line may appear: the run has to end before the game shows its first scene.
    EXPECT_EQ(run.out.find("scene "), std::string::npos) << run.out;
  }
}
#endif

TEST_F(ProgramTest, ConsoleLinesArePrintedAsLogLines) {
  // Nothing answers at the server's address now, which makes the game log its retry message.
  server.stop();
  const ProgramRun run = headless("frames 3\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.outLines();
  // Two lines in all, so the message comes once and is not repeated on each of the three frames.
  // The check also guards the indexing below.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "scene LoadingScene");
  EXPECT_EQ(lines[1], "log no connection to the game server; retrying in 1 s");
}

TEST_F(ProgramTest, AFailingScriptCommandEndsTheRunWithAMessage) {
  server.stop();
  struct Case {
    std::string script;
    std::string message;
    bool ran;  // whether the game started before the failure
  };
  // The cases fall into two groups. A command that is well formed but cannot be carried out fails
  // when its turn comes, with the game already running. A malformed one fails while the script is
  // read, before the first frame: in "frames 2\njump 3\n" the valid first line never runs.
  for (const Case& c : {
           Case{"frames 1\npress NoSuchButton\n", "line 2: press NoSuchButton: no active button", true},
           Case{"until-scene MenuScene 5\n", "the scene MenuScene was not active within 5 frames", true},
           Case{"screenshot shot.png\n", "screenshot needs the window build", true},
           Case{"load-scene Nowhere\n", "there is no scene of that name", true},
           Case{"type NoField hello\n", "no active input field named \"NoField\"", true},
           Case{"frames 2\njump 3\n", "line 2: unknown command \"jump\"", false},
           Case{"frames many\n", "frames needs a whole number", false},
           Case{"touch down 10\n", "expected \"touch down X Y\"", false},
       }) {
    SCOPED_TRACE(c.script);
    const ProgramRun run = headless(c.script);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Compares two booleans, so the scene line must be there when ran is true and must be missing
    // when it is false.
    EXPECT_EQ(run.out.find("scene LoadingScene") != std::string::npos, c.ran) << run.out;
  }
}

TEST_F(ProgramTest, BadCommandLinesAreRefused) {
  // These are errors in the form of the command line and end with code 2: a negative count, an
  // unknown option, a script file that does not exist, a seed that is not accepted, and store
  // commands with parts left out.
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"--headless", "--frames", "-3"},
           {"--headless", "--bogus"},
           {"--headless", "--script", dir.file("missing.txt")},
           {"--headless", "--seed", "abc"},
           {"store"},
           {"store", "set", "coins"},
       }) {
    const ProgramRun run = skarm(args);
    EXPECT_EQ(run.exitCode, 2) << args.back() << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
  }
  // From here on the command line is well formed but a value it leads to is unusable, which gives
  // code 1 instead of 2: first a server address that is not http, then a settings file with a key
  // that is too short.
  const ProgramRun badServer = skarm({"--headless", "--frames", "1", "--data", data(), "--server", "ftp://x"});
  EXPECT_EQ(badServer.exitCode, 1);
  EXPECT_NE(badServer.err.find("http://"), std::string::npos) << badServer.err;
  ASSERT_TRUE(writeFile(dir.file("bad.toml"), "keyEncryptStorage = \"short\"\n"));
  const ProgramRun badSettings = skarm(
      {"--headless", "--frames", "1", "--data", data(), "--settings", dir.file("bad.toml")});
  EXPECT_EQ(badSettings.exitCode, 1);
  EXPECT_NE(badSettings.err.find("40 characters"), std::string::npos) << badSettings.err;
}

TEST_F(ProgramTest, FramesAloneRunThatManyFramesAndExit) {
  server.stop();
  // No script is given, so --frames alone decides when the run ends. The exit code must be 0
  // although the server is down.
  const ProgramRun run = skarm({"--headless", "--frames", "5", "--data", data(), "--server", server.baseUrl()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.outLines().front(), "scene LoadingScene");
}

TEST_F(ProgramTest, WithoutAScriptOrAFrameCountItRunsUntilAskedToStop) {
  scriptAccount();
  BackgroundProgram game(SKARM_BINARY, {"--headless", "--server", server.baseUrl(), "--data", data()});
  ASSERT_TRUE(game.started());
  // Each wait takes up the lines it has read, so the second call finds the next scene line and the
  // order of the two scenes is checked as well.
  ASSERT_EQ(game.waitForLine("scene "), "scene LoadingScene");
  ASSERT_EQ(game.waitForLine("scene "), "scene MenuScene");
  // A 0 means that the game ended by itself on SIGTERM; a forced kill would give -1. stop() also
  // waits for the exit, so the dump below opens the store after the game has let go of it.
  EXPECT_EQ(game.stop(), 0);
  const ProgramRun dump = skarm({"store", "dump", "--data", data()});
  EXPECT_NE(dump.out.find("\"tag\": \"#2PP\""), std::string::npos) << dump.out;
}

// Each object is one line of the dump, so every line is a JSON object of its own.
TEST_F(ProgramTest, DumpSceneWritesTheObjectTree) {
  server.stop();
  const std::string file = dir.file("loading.json");
  // The loading scene stays up because there is no server to log in to, so the dump shows its
  // no-connection panel open.
  const ProgramRun run = headless("frames 5\ndump-scene " + file + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string dump = readFile(file);
  // Keeps the two substr calls in range: the shortest dump, "[\n]\n", has 4 characters.
  ASSERT_GE(dump.size(), 4u);
  EXPECT_EQ(dump.substr(0, 2), "[\n");
  EXPECT_EQ(dump.substr(dump.size() - 2), "]\n");

  std::map<std::string, std::string> lineOf;
  std::map<std::string, int32_t> idOf;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line == "[" || line == "]") continue;
    // Objects are separated by a comma at the end of the line, which has to go before the line
    // parses as JSON by itself.
    if (line.back() == ',') line.pop_back();
    auto record = JsonRecord::parse(fromUtf8(line));
    ASSERT_TRUE(record) << line;
    std::u16string name, tag;
    int32_t id = 0, layer = -1;
    ASSERT_TRUE(record->readString("name", name) && record->readString("tag", tag)) << line;
    ASSERT_TRUE(record->readInt("id", id) && record->readInt("layer", layer)) << line;
    for (const char* member : {"active", "activeInScene", "position", "rotation", "parent", "components"})
      EXPECT_TRUE(record->has(member)) << member << " in " << line;
    // Keyed by name, so of several objects with the same name the last one in the dump is kept.
    lineOf[toUtf8(name)] = line;
    idOf[toUtf8(name)] = id;
  }
  // operator[] below would add an empty entry for a missing name, so the presence of these objects
  // is checked first.
  ASSERT_TRUE(lineOf.count("RetryButton") && lineOf.count("NoConnectionPanel") && lineOf.count("Canvas"));
  const std::string& retry = lineOf["RetryButton"];
  EXPECT_NE(retry.find("\"active\": true, \"activeInScene\": true"), std::string::npos) << retry;
  // A parent is written as its id, so the expected number is looked up from the panel's own line.
  EXPECT_NE(retry.find("\"parent\": " + std::to_string(idOf["NoConnectionPanel"])), std::string::npos) << retry;
  EXPECT_NE(retry.find("\"components\": [\"RectTransform\", \"Image\", \"Button\"]"), std::string::npos) << retry;
  EXPECT_NE(lineOf["Canvas"].find("\"parent\": null"), std::string::npos);
  EXPECT_NE(lineOf["Canvas"].find("\"rotation\": [0, 0, 0, 1]"), std::string::npos) << lineOf["Canvas"];
  // The ban panel is built but hidden.
  EXPECT_NE(lineOf["BannedPanel"].find("\"active\": false, \"activeInScene\": false"), std::string::npos);
  EXPECT_NE(lineOf["Loading"].find("\"components\": [\"Loading\"]"), std::string::npos);
}

TEST_F(ProgramTest, TheStoreToolWritesAndShowsEntriesTheWayTheGameDoes) {
  // Dumping a folder that has no store yet is not an error and gives an empty object.
  ProgramRun empty = skarm({"store", "dump", "--data", data()});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "{}\n");

  // The three entries cover a string made of digits, a negative integer and text outside ASCII.
  // coins is kept as a string, so the dump shows "250" in quotes but -6 without.
  EXPECT_EQ(skarm({"store", "set", "--data", data(), "coins", "250"}).exitCode, 0);
  EXPECT_EQ(skarm({"store", "set", "--data", data(), "trophies", "-6"}).exitCode, 0);
  EXPECT_EQ(skarm({"store", "set", "--data", data(), "namePlayer", "Боря"}).exitCode, 0);
  struct Refused {
    std::string key, value, message;
  };
  // 2147483648 is one more than the largest 32-bit signed integer, 2147483647. "Coins" differs
  // from the real key only in its capital letter, so key names are matched by case.
  for (const Refused& r :
       {Refused{"trophies", "abc", "is not one"}, Refused{"boxCode", "2147483648", "is not one"},
        Refused{"Coins", "1", "not a store key"}, Refused{"Tikk_Virus", "True", "not a store key"}}) {
    const ProgramRun run = skarm({"store", "set", "--data", data(), r.key, r.value});
    EXPECT_EQ(run.exitCode, 1) << r.key;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }

  const ProgramRun dump = skarm({"store", "dump", "--data", data()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The whole output is compared, which also shows that the refused writes changed nothing:
  // trophies is still -6 and no further key was added.
  EXPECT_EQ(dump.out, "{\n  \"coins\": \"250\",\n  \"trophies\": -6,\n  \"namePlayer\": \"Боря\"\n}\n");

  const ProgramRun raw = skarm({"store", "dump", "--raw", "--data", data()});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // Enciphers the expected texts in this process; they match the file only if the tool used the
  // same key.
  const UtilsMy utils;
  // Writes a text the way --raw does, as decimal code units: u"AB" gives "[65, 66]".
  auto units = [](std::u16string_view text) {
    std::string out = "[";
    for (size_t i = 0; i < text.size(); ++i) out += (i ? ", " : "") + std::to_string(unsigned(text[i]));
    return out + "]";
  };
  EXPECT_NE(raw.out.find("{\"key\": " + units(utils.Cipher(u"coins")) +
                         ", \"type\": \"string\", \"value\": " + units(utils.Cipher(u"250")) + "}"),
            std::string::npos)
      << raw.out;
  // Only the key is enciphered here; an integer's value is stored as it is.
  EXPECT_NE(raw.out.find("{\"key\": " + units(utils.Cipher(u"trophies")) + ", \"type\": \"int\", \"value\": -6}"),
            std::string::npos)
      << raw.out;

  // Another cipher key reads the same file differently: the settings file reaches the tool.
  ASSERT_TRUE(writeFile(dir.file("other.toml"), "keyEncryptStorage = \"0123456789012345678901234567890123456789\"\n"));
  // The other key also has 40 characters, so the settings are accepted and the run succeeds. The
  // entries just no longer decipher to the name coins.
  const ProgramRun other = skarm({"store", "dump", "--data", data(), "--settings", dir.file("other.toml")});
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_EQ(other.out.find("\"coins\""), std::string::npos) << other.out;
}

}  // namespace
}  // namespace skarm::test
