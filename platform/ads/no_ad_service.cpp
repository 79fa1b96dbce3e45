#include "platform/ads/no_ad_service.h"

#include <utility>

namespace skarm {

void NoAdService::show(std::string_view, std::function<void(ShowResult)> onFinish) {
  // Nothing to show: the caller still hears back, a frame later, like from any service.
  pending_ = std::move(onFinish);
}

void NoAdService::onAfterLateUpdate(Engine&) {
  if (!pending_) return;
  auto callback = std::move(pending_);
  pending_ = nullptr;
  callback(ShowResult::Failed);
}

}  // namespace skarm
