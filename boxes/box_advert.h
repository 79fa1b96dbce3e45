// The rewarded advert of both boxes: the request that shows it, and the prize a finished
// advert gives, drawn on the device without asking the server.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/roster.h"
#include "platform/ads/ad_service.h"

namespace skarm {

class Engine;
class UtilsMy;

inline constexpr std::string_view kRewardedPlacement = "rewardedVideo";

// The roster's advert places: one character stands twice, so it comes up twice as often, and
// some are never given this way.
inline const std::span<const std::u16string_view> kAdvertPrizes = advertPrizes();

// One character in a hundred finished adverts.
inline constexpr int kAdvertDrawBound = 100;
inline constexpr int kAdvertCharacterDraw = 99;

// Initialises the service on every press when adverts are supported, then shows the placement
// if it is ready; otherwise nothing happens and nothing is said.
void requestAdvert(Engine& engine, std::function<void(ShowResult)> onFinish);

// What a finished advert gives. Most of the time the reward screen `rewardScene`, which credits
// the prize of the last box reply again (nothing here writes the prize keys). Otherwise a
// drawn character: owned already, the same reward screen; never stored, granted (the flag and
// "newSkarmer" written and saved, the reveal loaded, `granted` told first); any other flag
// value, nothing at all.
void advertPrize(Engine& engine, const UtilsMy& utils, ShowResult result, std::u16string& newString,
                 std::string_view rewardScene, const std::function<void(const std::u16string&)>& granted);

}  // namespace skarm
