/*
 * Registers the box, reward and reveal components and binds action names to the methods they run.
 * The names are plain strings, so renaming a method does not rename the action that scene files
 * use.
 */
#include "boxes/boxes_components.h"

#include "boxes/box_big_open_logic.h"
#include "boxes/box_open_big_logic.h"
#include "boxes/box_open_logic.h"
#include "boxes/character_drop.h"
#include "boxes/open_box_logic.h"
#include "platform/engine/component_registry.h"

namespace skarm {

void registerBoxesComponents(ComponentRegistry& registry) {
  registry.add<OpenBoxLogic>().action("Open", &OpenBoxLogic::Open).action("openWitchAds", &OpenBoxLogic::openWitchAds);
  registry.add<BoxBigOpenLogic>()
      .action("OpenBig", &BoxBigOpenLogic::OpenBig)
      .action("OpenByGold", &BoxBigOpenLogic::OpenByGold)
      .action("OpenByGems", &BoxBigOpenLogic::OpenByGems)
      .action("openWitchAds", &BoxBigOpenLogic::openWitchAds);
  // The last three have no button actions; they work from start and update alone.
  registry.add<BoxOpenLogic>();
  registry.add<BoxOpenBigLogic>();
  registry.add<CharacterDrop>();
}

}  // namespace skarm
