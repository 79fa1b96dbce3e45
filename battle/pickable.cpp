#include "battle/pickable.h"

#include "battle/collector.h"

namespace skarm {

void Pickable::onTriggerStay(Object& other) {
  // Already taken this frame by another collector: it counts once.
  if (object().isDestroyed()) return;
  Collector* c = other.getComponent<Collector>();
  if (!c) return;
  ++c->Score;
  engine().destroy(object());
}

}  // namespace skarm
