// The desktop build's own rewarded advert: a full-screen card for the game that plays for a
// few seconds with a countdown, offers a skip button after a moment, and reports finished
// when the countdown ends or skipped when the button is pressed. It is drawn as a canvas
// over the current scene, so the headless build runs it exactly like the window build; a
// script (or a test) can also decide how the advert on screen, or the next one, ends.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/ads/ad_service.h"
#include "platform/engine/graphics.h"
#include "platform/engine/ref.h"

namespace skarm {

class Object;
class Text;

class LocalAdService : public AdService {
 public:
  static constexpr int kPlayFrames = 5 * 60;       // the advert runs 5 s
  static constexpr int kSkipAfterFrames = 2 * 60;  // the skip button shows after 2 s
  static constexpr int kOverlaySortOrder = 1000;   // above every canvas of the game

  bool isSupported() const override { return true; }
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady(std::string_view placementId) const override;
  void show(std::string_view placementId, std::function<void(ShowResult)> onFinish) override;

  void onAfterLateUpdate(Engine& engine) override;
  void onSceneLoaded(Engine& engine) override;

  // How the advert on screen ends at the next frame, or, with none on screen, how the next
  // one ends on its first frame.
  void decide(ShowResult result) { decided_ = result; }
  // An advert that is not ready is never shown; ready again after setReady(true).
  void setReady(bool ready) { ready_ = ready; }
  // The skip button's action.
  void skip();
  // Draws the skip button as the game draws its own buttons: the picture, and its label's
  // colour on it. Without one it is a plain dark rectangle with a light label.
  void setButtonLook(Sprite picture, Color labelColor) {
    buttonPicture_ = std::move(picture);
    buttonLabel_ = labelColor;
  }

  bool showing() const { return onFinish_ != nullptr; }
  bool initialized() const { return initialized_; }
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }
  int shownCount() const { return shownCount_; }

 private:
  void buildOverlay(Engine& engine);
  void end(ShowResult result);

  bool initialized_ = false;
  bool ready_ = true;
  std::string gameId_;
  bool testMode_ = false;
  int shownCount_ = 0;
  std::function<void(ShowResult)> onFinish_;
  std::function<void(ShowResult)> pendingFailure_;
  std::optional<ShowResult> decided_;
  bool skipPressed_ = false;
  int framesShown_ = 0;
  Ref<Object> overlay_;
  Ref<Object> skipButton_;
  Ref<Text> countdown_;
  Sprite buttonPicture_;
  Color buttonLabel_{0.97f, 0.97f, 0.97f, 1};
};

}  // namespace skarm
