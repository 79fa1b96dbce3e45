/*
 * Checks event reports from the game's routine to the bytes on the wire and back. A local HTTP
 * server on its own thread parses each posted form into a list guarded by a mutex and answers with
 * the same box reply. The test thread steps the engine, which is what lets a waiting routine
 * receive its reply. Scene A holds the object that owns the routines, and switching to scene B
 * removes it while a request is still under way.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "core/event_checksum.h"
#include "core/settings.h"
#include "core/stored_prefs.h"
#include "net/event_report.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm {
namespace {

// The form fields of a post, in the order they were sent.
using Fields = std::vector<std::pair<std::u16string, std::u16string>>;

// Splits on '&' and '=' before decoding, so an escaped separator inside a value does not cut it. A
// vector keeps the sending order and any repeated names. An empty body gives no fields, while
// "a=1&" gives a second pair of two empty strings.
Fields parseForm(const std::string& body) {
  Fields out;
  size_t pos = 0;
  while (pos <= body.size() && !body.empty()) {
    size_t amp = body.find('&', pos);
    std::string pair = body.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    size_t eq = pair.find('=');
    // Without a '=' the whole piece becomes the name and the value stays empty. Percent escapes
    // are undone before the UTF-8 conversion, because one character may be spread over several
    // escapes.
    out.emplace_back(fromUtf8(httplib::detail::decode_url(pair.substr(0, eq), true)),
                     fromUtf8(httplib::detail::decode_url(eq == std::string::npos ? "" : pair.substr(eq + 1), true)));
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

class Reporter : public ComponentOf<Reporter> {
 public:
  static constexpr const char* kTypeName = "Reporter";
  std::u16string reply;
  bool handled = false;
  Routine request() {
    reply = co_await postEventReport(engine(), u"open_box_free", u"box");
    // Set only after the wait, so a test can tell a reply that has not come from one that came
    // empty.
    handled = true;
  }
};

class EventReports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder; whatever
    // an earlier process with the same id left is removed first.
    dir = std::filesystem::temp_directory_path() / ("skarm_events_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string error;
    store = PrefStore::open((dir / "prefs.sqlite3").string(), error);
    ASSERT_TRUE(store) << error;
    server.Post("/event", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's thread while the test thread reads the same list.
      std::lock_guard lock(mutex);
      received.push_back(parseForm(req.body));
      res.set_content(R"({"code":0,"coins":25,"gems":0,"skarmersIs":"","skarmerName":"","Reason":""})", "text/plain");
    });
    server.set_keep_alive_max_count(1);  // close after each reply, so stopping never waits
    // Binding happens before the thread starts, so the port is known for the settings below and
    // the socket already exists when the first request goes out.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    Settings s = Settings::defaults();
    s.ServerBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    useSettings(s);
    engine.setLogSink(nullptr);
    engine.addSystem(std::make_unique<StoreSystem>(*store));
    engine.addSystem(std::make_unique<HttpSystem>(http));
    engine.registerScene("A", [](Engine& e) { e.createObject("owner").addComponent<Reporter>(); });
    engine.registerScene("B", [](Engine&) {});
    // Comes last, so the scene's object meets an engine that already has its store and HTTP
    // systems.
    engine.loadSceneNow("A");
  }
  void TearDown() override {
    // The server thread is joined before anything its handler uses goes away, and the store is
    // closed before its folder is deleted.
    server.stop();
    thread.join();
    useSettings(Settings::defaults());
    store.reset();
    std::filesystem::remove_all(dir);
  }
  void runFramesUntil(const std::function<bool()>& done) {
    // The round limit turns a reply that never comes into a failed check in the test instead of a
    // hang.
    for (int i = 0; i < 600 && !done(); ++i) {
      http.waitForActivity(1.0 / 60);
      engine.step();
    }
  }
  size_t receivedCount() {
    std::lock_guard lock(mutex);
    return received.size();
  }

  std::filesystem::path dir;
  std::unique_ptr<PrefStore> store;
  HttpClient http;
  Engine engine;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::vector<Fields> received;
};

TEST_F(EventReports, FormCarriesTheStoredTokenAndCipheredFieldsInOrder) {
  StoredPrefs prefs(*store);
  const std::u16string token(30, u'T');
  prefs.setString(u"Token", token);
  const UtilsMy& utils = prefs.utils();
  auto* owner = engine.roots().front()->getComponent<Reporter>();
  // The routine belongs to an object of scene A, which the step below removes, so the request must
  // be handed over before the switch takes effect.
  owner->startRoutine(reportEvent(engine, u"edit_icon", u"Zuda"));
  // The scene switches in the same frame: the report still leaves.
  engine.loadScene("B");
  engine.step();
  runFramesUntil([&] { return receivedCount() == 1 && http.inFlight() == 0; });
  ASSERT_EQ(receivedCount(), 1u);
  const Fields& f = received[0];
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], std::make_pair(std::u16string(u"Token"), token));
  EXPECT_EQ(f[1].first, u"event");
  // Applying the cipher a second time gives the plain text back, so the same call serves to read a
  // field. The token itself travels unciphered.
  EXPECT_EQ(utils.Cipher(f[1].second), u"edit_icon");
  EXPECT_EQ(f[2].first, u"value");
  EXPECT_EQ(utils.Cipher(f[2].second), u"Zuda");
  EXPECT_EQ(f[3].first, u"checksum");
  const int factor = currentSettings().EventChecksumFactor;
  // The checksum is the token length plus the value length times the factor, minus the event
  // length: 30 for the token, 4 for "Zuda" and 9 for "edit_icon".
  EXPECT_EQ(utils.Cipher(f[3].second), formatInt(30 + 4 * factor - 9));
}

TEST_F(EventReports, RequestRoutineHandsTheReplyToItsOwner) {
  auto* owner = engine.roots().front()->getComponent<Reporter>();
  owner->startRoutine(owner->request());
  EXPECT_FALSE(owner->handled);  // the reply comes on a later frame
  runFramesUntil([&] { return owner->handled; });
  ASSERT_TRUE(owner->handled);
  EXPECT_NE(owner->reply.find(u"\"coins\":25"), std::u16string::npos);
  // No token stored: the checksum of an empty token is negative and written with a minus.
  const UtilsMy utils;
  EXPECT_EQ(received[0][0].second, u"");
  // The same sum with no token: length 0, then 3 for "box" and 13 for "open_box_free".
  EXPECT_EQ(utils.Cipher(received[0][3].second), formatInt(0 + 3 * currentSettings().EventChecksumFactor - 13));
}

TEST_F(EventReports, OwnerGoneBeforeTheReplyDropsOnlyTheReply) {
  auto* owner = engine.roots().front()->getComponent<Reporter>();
  owner->startRoutine(owner->request());
  engine.loadScene("B");
  engine.step();
  // Waiting until nothing is in flight lets the reply arrive while scene B is active. A routine
  // resumed at that point would write into a Reporter that no longer exists.
  runFramesUntil([&] { return receivedCount() == 1 && http.inFlight() == 0; });
  EXPECT_EQ(receivedCount(), 1u);
  EXPECT_EQ(engine.activeSceneName(), "B");
}

}  // namespace
}  // namespace skarm
