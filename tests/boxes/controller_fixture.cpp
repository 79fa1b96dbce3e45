/*
 * Sets up an engine with its systems and empty target scenes, then drives it frame by frame
 * against a scripted server. SetUp must run before stage(), which loads the "Stage" scene
 * registered there. The waiting helpers all go through runUntil, so each has a frame limit and
 * reports a timeout as false instead of hanging. The free functions build server replies and find
 * random seeds.
 */
#include "tests/boxes/controller_fixture.h"

#include "core/utils_my.h"
#include "net/late_reply.h"
#include "net/records_json.h"
#include "platform/anim/animation_system.h"
#include "platform/engine/random.h"
#include "platform/text/utf.h"

namespace skarm::test {

void ControllerTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(serve(engine));
  engine.setLogSink([this](const std::string& line) { logLines.push_back(line); });
  // As the game has it: a purchase's reply is read even when its screen is gone.
  engine.addSystem(std::make_unique<LateReplies>());
  engine.addSystem(std::make_unique<AnimationSystem>());
  auto service = std::make_unique<LocalAdService>();
  // The raw pointer is taken before the move leaves `service` null.
  ads = service.get();
  engine.addSystem(std::move(service));
  // Where the screens go, as empty scenes: the tests look at which one is active.
  for (const char* name : {"ShopScene", "BoxOpenScene", "BoxBigOpenScene", "charactersDropped"})
    engine.registerScene(name, [](Engine&) {});
  // The builder is looked up on each load, so a test may call stage() repeatedly with new content.
  engine.registerScene("Stage", [this](Engine& e) {
    if (stage_) stage_(e);
  });
  prefs().setString(keys::Token, fromUtf8(kToken));
}

void ControllerTest::stage(std::function<void(Engine&)> builder) {
  stage_ = std::move(builder);
  ASSERT_TRUE(engine.loadSceneNow("Stage"));
}

// The condition is checked before each frame and once after the last, so one already true costs no
// frames.
bool ControllerTest::runUntil(const std::function<bool()>& done, int maxFrames) {
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (done()) return true;
    runFrame(engine);
  }
  return done();
}

void ControllerTest::runFrames(int frames) {
  runUntil([] { return false; }, frames);
}

// `count` is a running total: with 4 requests already received, waiting for one more means passing
// 5.
bool ControllerTest::settle(size_t count, int maxFrames) {
  const bool arrived = runUntil([&] { return server.requests().size() >= count && http.inFlight() == 0; }, maxFrames);
  runFrames(1);
  return arrived;
}

bool ControllerTest::reachesScene(const std::string& name, int maxFrames) {
  return runUntil([&] { return engine.activeSceneName() == name; }, maxFrames);
}

std::u16string ControllerTest::flagOf(std::u16string_view name) const {
  UtilsMy utils;
  // The same Cipher call turns the name into its key and the stored value back into text.
  return utils.Cipher(store->getString(utils.Cipher(name)));
}

void ControllerTest::setFlag(std::u16string_view name, std::u16string_view value) {
  UtilsMy utils;
  store->setString(utils.Cipher(name), utils.Cipher(value));
}

std::string ControllerTest::deciphered(const std::string& fieldValue) const {
  return toUtf8(UtilsMy().Cipher(fromUtf8(fieldValue)));
}

std::string boxReply(int code, int coins, int gems, std::u16string name, std::u16string reason) {
  Box box;
  box.code = code;
  box.coins = coins;
  box.gems = gems;
  box.skarmersIs = code == 2 ? u"True" : u"False";
  box.skarmerName = std::move(name);
  box.Reason = std::move(reason);
  return writeBox(box);
}

std::string shopReply(int code, std::u16string name, std::u16string reason) {
  Shop shop;
  shop.code = code;
  shop.name = std::move(name);
  shop.Reason = std::move(reason);
  return writeShop(shop);
}

uint64_t seedFor(bool characterDraw, int index) {
  for (uint64_t seed = 1; seed < 1000000; ++seed) {
    Random random(seed);
    // The second draw happens only after a first draw of 99: for (true, 7) a seed must give 99,
    // then 7. Without a character draw, `index` is ignored.
    if ((random.range(0, 100) == 99) != characterDraw) continue;
    if (!characterDraw || index < 0 || random.range(0, 11) == index) return seed;
  }
  ADD_FAILURE() << "no seed gives that draw";
  return 0;
}

}  // namespace skarm::test
