// The big box's four buttons: free when the server allows it, for coins, for gems, or after a
// rewarded advert. The server holds the prices and the balance; the device only reports the
// choice and acts on the reply.
#pragma once

#include <optional>
#include <string>

#include "core/records.h"
#include "core/utils_my.h"
#include "net/server_requests.h"
#include "platform/ads/ad_service.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/button_wait.h"

namespace skarm {

class Button;
class Object;
class Text;

class BoxBigOpenLogic : public ComponentOf<BoxBigOpenLogic> {
 public:
  static constexpr const char* kTypeName = "BoxBigOpenLogic";

  // Set in the scene.
  Ref<Object> panelErrorBoxOpen;
  Ref<Text> textPanel;
  // The paid buttons' labels: the server's price goes there ("500 coins"); they keep their
  // own text while the server is not reached.
  Ref<Text> goldPrice, gemsPrice;
  // The paid buttons, which show a spinner while their purchase is on its way.
  Ref<Button> goldButton, gemsButton;

  Box box;
  std::u16string newString;
  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;
  void start() override;

  // Button actions.
  void OpenBig();
  void OpenByGold();
  void OpenByGems();
  void openWitchAds();

  Routine timestampNowBig();
  Routine sendEventBigByGold();
  Routine sendEventBigByGems();
  void dayPassedBig();
  void OpenByGoldBox();
  void OpenByGemsBox();
  void OpenBoxWitchAds(ShowResult result);

 private:
  Routine showPrice(PaidBigBox which, Ref<Text> label);
  // Posts the report, reads the reply as a box and hands it to `handler`.
  // A purchase keeps `paid` until its reply is in.
  Routine openRoutine(std::u16string_view eventName, std::u16string_view value, bool logReply,
                      void (BoxBigOpenLogic::*handler)(), std::optional<ButtonWait::Scope> paid);
  ButtonWait goldWait_, gemsWait_;
};

}  // namespace skarm
