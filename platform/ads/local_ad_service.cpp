/*
 * Plays a local advert as a small state machine stepped once a frame. show() only stores the
 * callback and resets the counters; onAfterLateUpdate() then builds the overlay, counts frames and
 * picks the ending, and end() removes the overlay and reports the result. A stored onFinish_ is
 * what marks an advert as showing, so it is set and cleared together with the rest of that state.
 */
#include "platform/ads/local_ad_service.h"

#include <utility>

#include "platform/engine/graphics.h"
#include "platform/engine/object.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

namespace {

constexpr Color kCard{0.16f, 0.07f, 0.27f, 1};
constexpr Color kBand{0.98f, 0.55f, 0.12f, 1};
constexpr Color kLight{0.97f, 0.97f, 0.97f, 1};
constexpr Color kSkip{0.2f, 0.2f, 0.22f, 0.9f};

Object& element(Engine& engine, const char* name, Object& parent, Vec2 anchor, Vec2 size, Vec2 position) {
  Object& o = engine.createObject(name, &parent);
  o.setLayer(layers::UI);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = anchor;
  rt.sizeDelta = size;
  rt.anchoredPosition = position;
  return o;
}

Text& label(Engine& engine, const char* name, Object& parent, Vec2 anchor, Vec2 size, Vec2 position,
            std::u16string text, int fontSize, Color color = kLight) {
  auto& t = element(engine, name, parent, anchor, size, position).addComponent<Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

// Rounds up, so the text never reads 0 while frames remain: 300 and 241 frames left give 5, 240
// gives 4, and 1 gives 1.
std::u16string countdownText(int framesLeft) {
  const int seconds = (framesLeft + 59) / 60;
  return u"Reward in " + formatInt(seconds);
}

}  // namespace

void LocalAdService::initialize(const std::string& gameId, bool testMode) {
  initialized_ = true;
  gameId_ = gameId;
  testMode_ = testMode;
}

bool LocalAdService::isReady(std::string_view placementId) const {
  return initialized_ && ready_ && !showing() && !placementId.empty();
}

// A call made while an advert is playing is not ready either, so it takes the failure path and the
// playing advert keeps its own callback.
void LocalAdService::show(std::string_view placementId, std::function<void(ShowResult)> onFinish) {
  if (!onFinish) return;
  if (!isReady(placementId)) {
    // A show without a ready advert fails, as the services on phones do; still a frame later.
    pendingFailure_ = std::move(onFinish);
    return;
  }
  onFinish_ = std::move(onFinish);
  ++shownCount_;
  framesShown_ = 0;
  // A press left from the last advert must not end this one. decided_ is left alone, because
  // decide() may have set it in advance for this very advert.
  skipPressed_ = false;
}

// Only notes the press; the advert ends in the next onAfterLateUpdate(), so the overlay is not
// destroyed from inside its own button's action. The frame check also holds back scripts that call
// this before the button is visible.
void LocalAdService::skip() {
  if (showing() && framesShown_ >= kSkipAfterFrames) skipPressed_ = true;
}

void LocalAdService::buildOverlay(Engine& engine) {
  Object& root = engine.createObject("AdvertOverlay");
  root.setLayer(layers::UI);
  root.addComponent<Canvas>().sortOrder = kOverlaySortOrder;
  root.addComponent<RectTransform>();
  overlay_ = root;

  // The card covers the whole screen and takes every touch, so nothing behind it is pressed.
  Object& card = element(engine, "Card", root, {0, 0}, {0, 0}, {0, 0});
  card.getComponent<RectTransform>()->stretchToParent();
  card.addComponent<Image>().color = kCard;
  Object& band = element(engine, "Band", card, {0.5f, 0.5f}, {1920, 260}, {0, 120});
  band.addComponent<Image>().color = kBand;
  label(engine, "Title", band, {0.5f, 0.5f}, {1600, 200}, {0, 10}, u"SKARMERS ARENA", 120, kCard);
  label(engine, "Tagline", card, {0.5f, 0.5f}, {1600, 120}, {0, -110}, u"Twelve fighters. One arena. Who stands last?",
        56);
  countdown_ = label(engine, "Countdown", card, {0.5f, 0.5f}, {800, 100}, {0, -300}, countdownText(kPlayFrames), 60);
  if (testMode_) label(engine, "TestMark", card, {0, 1}, {400, 80}, {220, -60}, u"TEST ADVERT", 40, kBand);

  Object& skip = element(engine, "SkipButton", card, {1, 1}, {300, 110}, {-190, -85});
  auto& skipImage = skip.addComponent<Image>();
  if (buttonPicture_.valid()) skipImage.sprite = buttonPicture_;
  else skipImage.color = kSkip;
  skip.addComponent<Button>().addAction([this] { this->skip(); });
  label(engine, "Text", skip, {0.5f, 0.5f}, {300, 110}, {0, 0}, u"Skip", 52, buttonLabel_);
  // Stays hidden until onAfterLateUpdate() has counted kSkipAfterFrames frames.
  skip.setActive(false);
  skipButton_ = skip;
}

// Needs a stored callback, so callers check showing() first. The overlay may be null when the
// scene changes before the advert's first frame.
void LocalAdService::end(ShowResult result) {
  Engine* engine = overlay_ ? &overlay_->engine() : nullptr;
  if (engine) engine->destroy(*overlay_);
  overlay_ = nullptr;
  skipButton_ = nullptr;
  countdown_ = nullptr;
  // The callback is moved out and the state cleared before it runs, so it already sees showing()
  // as false and may call show() again.
  auto callback = std::move(onFinish_);
  onFinish_ = nullptr;
  callback(result);
}

// A waiting failure is delivered first, and its callback may start an advert that then takes its
// first step in this same call. After that a decided result wins over a skip press, and a skip
// press over the countdown.
void LocalAdService::onAfterLateUpdate(Engine& engine) {
  if (pendingFailure_) {
    auto callback = std::move(pendingFailure_);
    pendingFailure_ = nullptr;
    callback(ShowResult::Failed);
  }
  // Returning here leaves decided_ set, which is how a decision made with no advert on screen
  // waits for the next one.
  if (!showing()) return;
  if (!overlay_) buildOverlay(engine);
  if (decided_) {
    const ShowResult result = *decided_;
    decided_.reset();
    end(result);
    return;
  }
  if (skipPressed_) {
    end(ShowResult::Skipped);
    return;
  }
  ++framesShown_;
  // With kPlayFrames at 300, the 300th counted frame finishes the advert, and the skip button
  // appears on the 120th.
  if (framesShown_ >= kPlayFrames) {
    end(ShowResult::Finished);
    return;
  }
  if (countdown_) countdown_->text = countdownText(kPlayFrames - framesShown_);
  if (skipButton_ && framesShown_ >= kSkipAfterFrames) skipButton_->setActive(true);
}

// An advert requested but not yet drawn fails here as well. A callback in pendingFailure_ is not
// touched and is still called at the next frame update.
void LocalAdService::onSceneLoaded(Engine&) {
  // The overlay went with the old scene: whatever was waiting for the advert is gone too.
  if (showing()) end(ShowResult::Failed);
}

}  // namespace skarm
