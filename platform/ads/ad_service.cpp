/*
 * Gives advert outcomes their text names and finds the advert service among the engine's systems.
 */
#include "platform/ads/ad_service.h"

namespace skarm {

const char* showResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: return "failed";
    case ShowResult::Skipped: return "skipped";
    case ShowResult::Finished: return "finished";
  }
  // A value outside the enumerators reads as a failure.
  return "failed";
}

AdService* adServiceOf(const Engine& engine) { return engine.system<AdService>(); }

}  // namespace skarm
