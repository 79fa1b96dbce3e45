// The menu's controllers that scene files may name, with their button actions.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerMenuComponents(ComponentRegistry& registry);

}  // namespace skarm
