// The battle's controllers that scene files may name, with their button actions.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerBattleComponents(ComponentRegistry& registry);

}  // namespace skarm
