// No adverts: a device (or a build) without an advert service. It says so when asked, so the
// advert buttons simply do nothing.
#pragma once

#include "platform/ads/ad_service.h"

namespace skarm {

class NoAdService : public AdService {
 public:
  bool isSupported() const override { return false; }
  void initialize(const std::string&, bool) override {}
  bool isReady(std::string_view) const override { return false; }
  void show(std::string_view placementId, std::function<void(ShowResult)> onFinish) override;
  void onAfterLateUpdate(Engine& engine) override;

 private:
  std::function<void(ShowResult)> pending_;
};

}  // namespace skarm
