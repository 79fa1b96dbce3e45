// Rewarded video adverts. On a phone an advertising SDK plugs in behind this interface; the
// desktop build ships its own local advert (local_ad_service.h), or none at all. The service
// is an engine system, so it takes its turn in the frame and hands its finish callback to
// the game on the main thread, never from inside show() and never from another thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"

namespace skarm {

enum class ShowResult { Failed, Skipped, Finished };

const char* showResultName(ShowResult result);  // "failed", "skipped", "finished"

class AdService : public EngineSystem {
 public:
  // Whether adverts can be shown on this device at all.
  virtual bool isSupported() const = 0;
  // Safe to call again; the last identifier and flag count.
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isReady(std::string_view placementId) const = 0;
  // Shows the placement's advert; `onFinish` runs once, on the main thread in a later frame.
  virtual void show(std::string_view placementId, std::function<void(ShowResult)> onFinish) = 0;
};

// The advert service the program installed, or null when it installed none.
AdService* adServiceOf(const Engine& engine);

// Settings value that chooses the service: "local" (our own advert) or "none".
inline constexpr std::string_view kLocalAdverts = "local";
inline constexpr std::string_view kNoAdverts = "none";

}  // namespace skarm
