// The component types of the boxes, reward and reveal screens, with their button actions,
// for scene files.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerBoxesComponents(ComponentRegistry& registry);

}  // namespace skarm
