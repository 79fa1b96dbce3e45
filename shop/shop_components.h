// The component types of the shop and the player's choices, with their button actions,
// for scene files.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerShopComponents(ComponentRegistry& registry);

}  // namespace skarm
