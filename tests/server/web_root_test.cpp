// The browser build served under /play/ by the real server, from a small folder made here:
// types, precompressed variants, tags and revalidation, and every way out of the folder a
// path or a link could try. Raw bytes on the wire, so no client library tidies a path up.
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "raw_connection.h"
#include "server/web_root.h"
#include "server_fixture.h"
#include "server_program.h"

namespace skarm::server::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Replaces a file that is already there. Binary mode and the string's own length keep zero bytes
// and line ends as given, and the unnamed stream is closed before the call returns.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the first header of that name, or an empty string when there is none. Names in the reply
// are lowered before comparing, so the name asked for must be in lower case already. A value is
// taken to start after a colon and one space.
std::string headerOf(const std::string& reply, const std::string& name) {
  const size_t end = reply.find("\r\n\r\n");
  // Starts at the line break that ends the status line and stops at the blank line, so text in the
  // body is never taken for a header.
  for (size_t at = reply.find("\r\n"); at != std::string::npos && at < end; at = reply.find("\r\n", at + 2)) {
    const size_t colon = reply.find(':', at);
    if (colon == std::string::npos || colon > end) break;
    // With "HTTP/1.1 200 OK" in front of "Vary: x", at is 15 and colon is 21: the key is the 4
    // characters from 17, and the value starts at 23.
    std::string key = reply.substr(at + 2, colon - at - 2);
    // tolower is undefined for negative values, which a plain char may hold; hence the cast.
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == name) return reply.substr(colon + 2, reply.find("\r\n", colon) - colon - 2);
  }
  return "";
}

// Serves one folder that holds each kind of entry the tests ask for, with files and links around
// it that must stay out of reach.
class WebRootServing : public ServerFixture {
 protected:
  void SetUp() override {
    // Goes first, as dir_ comes from the base fixture.
    ServerFixture::SetUp();
    web_ = dir_ / "play";
    write(web_ / "index.html", "<!doctype html>page");
    write(web_ / "skarm.js", "plain js");
    write(web_ / "skarm.js.gz", "gzip js");
    write(web_ / "skarm.js.br", "brotli js");
    // The length is given because the text starts with a zero byte, at which a C string would end.
    // The whole file is 200,004 bytes.
    write(web_ / "skarm.wasm", std::string("\0asm", 4) + std::string(200'000, 'w'));
    write(web_ / "skarm.wasm.gz", "gzip wasm");
    write(web_ / "skarm.data", "data");
    write(web_ / "only.gz", "a variant without its file");
    write(web_ / "sub" / "index.html", "sub page");
    write(web_ / ".hidden", "hidden");
    // Both files outside carry the word SECRET, so a leak shows in a reply whatever its status.
    write(dir_ / "outside.txt", "SECRET outside");
    write(dir_ / "outside" / "index.html", "SECRET folder");
    fs::create_symlink(dir_ / "outside.txt", web_ / "leak.txt");
    fs::create_symlink(dir_ / "outside", web_ / "leakdir");
    fs::create_symlink(web_ / "index.html", web_ / "alias.html");
    ::mkfifo((web_ / "pipe.js").c_str(), 0600);
    std::string error;
    ASSERT_TRUE(webRoot_.open(web_.string(), error)) << error;
    // Set before start, and kept, so a server started again within a test serves the folder too.
    beforeServe_ = [this](HttpServer& http) { webRoot_.attach(http); };
    start(openPolicy());
  }

  // Sends the target exactly as written, on a connection of its own. Each header passed in must
  // end with its own line break, since only the blank line is added here. A failed send gives an
  // empty reply.
  std::string get(const std::string& target, const std::string& headers = "") {
    RawConnection raw(port_);
    if (!raw.send("GET " + target + " HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n")) return "";
    return raw.readReply(10s);
  }

  fs::path web_;
  WebRoot webRoot_;
};

// The type follows the name asked for, not the variant sent. Brotli wins over gzip whatever their
// order in the header, and a coding with no file beside the plain one is passed over: "br, gzip"
// gets gzip for skarm.wasm, which has no .br.
TEST_F(WebRootServing, FilesGoOutWithTheirTypeAndThePreferredVariant) {
  struct Case {
    std::string target, acceptEncoding;
    std::string type, encoding, body;
  } cases[] = {
      {"/play/", "", "text/html; charset=utf-8", "", "<!doctype html>page"},
      {"/play/index.html", "gzip, br", "text/html; charset=utf-8", "", "<!doctype html>page"},
      {"/play/sub/", "", "text/html; charset=utf-8", "", "sub page"},
      {"/play/alias.html", "", "text/html; charset=utf-8", "", "<!doctype html>page"},  // a link inside stays inside
      {"/play/skarm.js", "", "text/javascript; charset=utf-8", "", "plain js"},
      {"/play/skarm.js", "gzip", "text/javascript; charset=utf-8", "gzip", "gzip js"},
      {"/play/skarm.js", "gzip, deflate, br", "text/javascript; charset=utf-8", "br", "brotli js"},
      {"/play/skarm.js", "br;q=0, gzip", "text/javascript; charset=utf-8", "gzip", "gzip js"},
      {"/play/skarm.js", "*", "text/javascript; charset=utf-8", "br", "brotli js"},
      {"/play/skarm.js", "identity", "text/javascript; charset=utf-8", "", "plain js"},
      {"/play/skarm.wasm", "br, gzip", "application/wasm", "gzip", "gzip wasm"},
      {"/play/skarm.data", "gzip", "application/octet-stream", "", "data"},
      {"/play/skarm%2Ejs", "", "text/javascript; charset=utf-8", "", "plain js"},
  };
  for (const auto& c : cases) {
    const std::string reply = get(c.target,
                                  c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n");
    SCOPED_TRACE(c.target + " with " + c.acceptEncoding);
    ASSERT_EQ(statusOf(reply), 200) << reply.substr(0, 300);
    EXPECT_EQ(headerOf(reply, "content-type"), c.type);
    EXPECT_EQ(headerOf(reply, "content-encoding"), c.encoding);
    // Expected on plain replies and on files without variants too, so a cache does not hand one
    // browser's coding to another.
    EXPECT_EQ(headerOf(reply, "vary"), "Accept-Encoding");
    EXPECT_EQ(headerOf(reply, "cache-control"), "no-cache");
    EXPECT_FALSE(headerOf(reply, "etag").empty());
    EXPECT_EQ(bodyOf(reply), c.body);
  }
  // The large file arrives whole.
  const std::string wasm = bodyOf(get("/play/skarm.wasm"));
  // Four bytes of header and 200,000 of filler.
  EXPECT_EQ(wasm.size(), 200'004u);
  EXPECT_EQ(wasm.substr(0, 4), std::string("\0asm", 4));
}

TEST_F(WebRootServing, ATagSparesTheBodyUntilTheFileChanges) {
  const std::string first = get("/play/skarm.js");
  const std::string tag = headerOf(first, "etag");
  ASSERT_EQ(tag.size(), 34u) << first;
  // Each variant is a different body and has a tag of its own.
  const std::string gzipTag = headerOf(get("/play/skarm.js", "Accept-Encoding: gzip\r\n"), "etag");
  EXPECT_NE(gzipTag, tag);

  // The forms a client may send: the tag alone, marked weak, within a list, and the star that
  // matches whatever is there.
  for (const std::string& match : {tag, "W/" + tag, "\"other\", " + tag, std::string("*")}) {
    const std::string reply = get("/play/skarm.js", "If-None-Match: " + match + "\r\n");
    EXPECT_EQ(statusOf(reply), 304) << match << "\n" << reply;
    EXPECT_EQ(bodyOf(reply), "");
    EXPECT_EQ(headerOf(reply, "etag"), tag);
  }
  // The gzip tag comes without Accept-Encoding, so the plain file is chosen and its tag differs:
  // the body must be sent.
  EXPECT_EQ(statusOf(get("/play/skarm.js", "If-None-Match: " + gzipTag + "\r\n")), 200);

  // A rebuild: the same name, new bytes, a new tag, and the old tag no longer spares anything.
  write(web_ / "skarm.js", "rebuilt js, longer");
  // The new text has 18 bytes where the old had 8, so the file's size changes as well as its time.
  const std::string rebuilt = get("/play/skarm.js", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(statusOf(rebuilt), 200);
  EXPECT_EQ(bodyOf(rebuilt), "rebuilt js, longer");
  EXPECT_NE(headerOf(rebuilt, "etag"), tag);
}

// Paths refused for their form get 400: dot segments, encoded separators, broken escapes, empty
// parts and hidden names. Well-formed paths that lead to nothing servable get 404, so a link out
// of the folder looks the same as a missing file.
TEST_F(WebRootServing, NothingOutsideTheFolderNorAListingIsEverServed) {
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {"/play/../outside.txt", 400},
      {"/play/%2e%2e/outside.txt", 400},
      {"/play/%2E%2e%2Foutside.txt", 400},
      {"/play/sub/..%2F..%2Foutside.txt", 400},
      {"/play/sub%2Findex.html", 400},
      {"/play/sub%5C..%5C..%5Coutside.txt", 400},
      {"/play/..\\outside.txt", 400},
      {"/play/index.html%00.js", 400},
      {"/play/%", 400},
      {"/play/%zz", 400},
      {"/play//etc/passwd", 400},
      {"/play/./index.html", 400},
      {"/play/.hidden", 400},
      {"/play/leak.txt", 404},            // a link out of the folder
      {"/play/leakdir/index.html", 404},  // a folder linked from outside
      {"/play/leakdir/", 404},
      {"/play/sub", 404},      // a folder: never a listing
      {"/play/pipe.js", 404},  // not a regular file: never opened for a read that could wait
      {"/play/missing.js", 404},
      {"/play/only", 404},  // a variant is never served for a file that is not there
  };
  for (const auto& c : cases) {
    // Gzip is accepted throughout, so the last row would get only.gz if a variant could stand in
    // for its missing file.
    const std::string reply = get(c.target, "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply.substr(0, 200);
    EXPECT_EQ(reply.find("SECRET"), std::string::npos) << c.target;
  }
  // The folder's own address without its slash is sent on to it; other methods are not served.
  const std::string moved = get("/play");
  EXPECT_EQ(statusOf(moved), 301);
  EXPECT_EQ(headerOf(moved, "location"), "/play/");
  RawConnection raw(port_);
  ASSERT_TRUE(raw.send("POST /play/index.html HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_EQ(statusOf(raw.readReply(10s)), 404);
}

// Starts the server anew with a tight policy, to show that file requests count against the same
// bounds as others.
TEST_F(WebRootServing, TheServersBoundsHoldForFilesToo) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 1;
  policy.requestBurst = 3;
  start(policy);
  int limited = 0;
  for (int i = 0; i < 8; ++i) limited += statusOf(get("/play/skarm.js")) == 429;
  // With a burst of 3, eight quick requests leave five refused. Asking for four allows for one
  // request earned back at 1 per second.
  EXPECT_GE(limited, 4);
  // Headers past the bound are refused before any file is looked at.
  EXPECT_EQ(statusOf(get("/play/skarm.js", "X-Big: " + std::string(9000, 'a') + "\r\n")), 431);
}

// Readers must see either the old page or the new one, never a part or a mixture, and large
// replies must stay whole while others are being sent.
TEST_F(WebRootServing, ManyBrowsersAtOnceGetWholeFilesWhileOneIsRebuilt) {
  std::atomic<int> wrong{0};
  auto browse = [&](int t) {
    for (int i = 0; i < 15; ++i) {
      const bool gzip = (t + i) % 2 == 0;
      const std::string reply = get("/play/skarm.wasm", gzip ? "Accept-Encoding: gzip\r\n" : "");
      // The gzip variant's text is 9 bytes long, so a length alone tells a whole reply of either
      // kind.
      if (statusOf(reply) != 200 || bodyOf(reply).size() != (gzip ? 9u : 200'004u)) ++wrong;
      const std::string page = bodyOf(get("/play/sub/"));
      if (page != "sub page" && page != "sub page, rebuilt") ++wrong;
    }
  };
  std::vector<std::thread> browsers;
  for (int t = 0; t < 6; ++t) browsers.emplace_back(browse, t);
  // A build that replaces its files whole (written aside, then renamed over the old one).
  for (int i = 0; i < 20; ++i) {
    write(web_ / "sub" / "next.tmp", i % 2 ? "sub page" : "sub page, rebuilt");
    // A rename within one folder swaps the name in one step, so a reader finds a complete file at
    // each moment. Writing index.html in place would expose it half written.
    fs::rename(web_ / "sub" / "next.tmp", web_ / "sub" / "index.html");
  }
  // The threads use this test's locals by reference, and the count is final only once all have
  // ended.
  for (auto& b : browsers) b.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A weight of zero, however it is written, declines a coding. An entry that names the coding
// decides over the star: "br;q=0, *" declines br and still takes gzip. Case does not matter, and
// empty list items are skipped.
TEST(WebRootParts, AcceptEncodingIsReadAsBrowsersMeanIt) {
  struct Case {
    std::string header, coding;
    bool taken;
  } cases[] = {
      {"gzip", "gzip", true},
      {"GZip", "gzip", true},
      {"gzip;q=0", "gzip", false},
      {"gzip; q=0.000", "gzip", false},
      {"gzip;q=0.5", "gzip", true},
      {"deflate, br", "gzip", false},
      {"*", "br", true},
      {"*;q=0", "br", false},
      {"br;q=0, *", "br", false},
      {"br;q=0, *", "gzip", true},
      {"", "gzip", false},
      {" , ,gzip ,", "gzip", true},
  };
  for (const auto& c : cases) EXPECT_EQ(acceptsEncoding(c.header, c.coding), c.taken) << c.header << " / " << c.coding;
}

TEST(WebRootParts, ARootThatIsNoFolderIsRefusedWithAMessage) {
  const auto dir = freshTempDir("webroot");
  write(dir / "file", "x");
  // A missing path, a plain file, and the root of the whole file system, which is a folder but is
  // refused as well.
  for (const auto& bad : {dir / "missing", dir / "file", fs::path("/")}) {
    WebRoot root;
    std::string error;
    EXPECT_FALSE(root.open(bad.string(), error)) << bad;
    EXPECT_NE(error.find("web root"), std::string::npos) << error;
  }
  // The same refusal through the program itself: it must exit with 2 and put the reason on its
  // error output, not start without the folder.
  const Ran ran = run({"--db", (dir / "db").string(), "--port", "0", "--web-root", (dir / "missing").string()});
  EXPECT_EQ(ran.exitCode, 2);
  EXPECT_NE(ran.err.find("web root"), std::string::npos) << ran.err;
  fs::remove_all(dir);
}

// Runs the real program, so this covers the command line option that the fixture's tests go round
// by attaching the folder themselves.
TEST(WebRootParts, TheProgramServesTheFolderBesideTheGame) {
  const auto dir = freshTempDir("webroot_program");
  write(dir / "play" / "index.html", "the page");
  {
    Program server({"--db", (dir / "db").string(), "--port", "0", "--web-root", (dir / "play").string()},
                   dir / "err.txt");
    // Port 0 lets the system choose a free port, so the one in use has to be read back from the
    // running program.
    ASSERT_GT(server.port, 0);
    RawConnection raw(server.port);
    ASSERT_TRUE(raw.send("GET /play/ HTTP/1.1\r\nHost: t\r\n\r\n"));
    const std::string reply = raw.readReply(10s);
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(bodyOf(reply), "the page");
    // A stop by SIGTERM must count as a normal exit. The server's block ends before the folder
    // with its database is removed.
    EXPECT_EQ(server.stop(SIGTERM), 0);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace skarm::server::testing
