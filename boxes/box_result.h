// What a box reply does on the device, shared by the free box and the big box: a refusal
// shows the server's reason, a coin or gem prize goes to the reward screen through the store,
// a character is marked as owned and revealed.
#pragma once

#include <string>
#include <string_view>

#include "core/records.h"
#include "platform/engine/ref.h"

namespace skarm {

class Engine;
class Object;
class Text;
class UtilsMy;

// The panel text for a code the game has no meaning for.
inline constexpr std::u16string_view kOutOfSyns = u"Out Of Syns.";

namespace box_codes {
inline constexpr int Coins = 0;
inline constexpr int Gems = 1;
inline constexpr int Character = 2;
inline constexpr int Refused = 3;
}  // namespace box_codes

struct BoxPanel {
  Ref<Object> panel;
  Ref<Text> text;
  void show(std::u16string_view message) const;
};

// The purchases of the big box also keep the server's reason text of a prize.
enum class KeepReason { No, Yes };

// Leaves persisting to the store's end-of-frame commit, as the box screens always have.
// `rewardScene` is the box's own reward screen, titled for that box.
void handleBoxResult(Engine& engine, const UtilsMy& utils, const Box& box, const BoxPanel& panel, KeepReason keep,
                     std::string_view rewardScene);

// A purchased box whose reply came after its screen was gone: the same writes as
// handleBoxResult with the reason kept, and for coins or gems the reward screen's credit too,
// since the menu's note stands in for that screen. Gives the note ("" for a refusal or a
// reply that is no box).
std::u16string storeLateBoxPrize(Engine& engine, const UtilsMy& utils, std::u16string reply);
// The note for a fighter: its shown name, or the name as sent for one the game does not know.
std::u16string gotFighterNote(std::u16string_view flagKey);

}  // namespace skarm
