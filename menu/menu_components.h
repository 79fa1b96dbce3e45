// The component types of the start-up, the menu, the profile and the settings, with their
// button actions, for scene files.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerMenuComponents(ComponentRegistry& registry);

}  // namespace skarm
