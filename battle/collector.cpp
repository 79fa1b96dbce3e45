/*
 * Picks the icon for the collector's item type once at start, then writes the current score into
 * the label on every update.
 */
#include "battle/collector.h"

#include "platform/engine/fields.h"
#include "platform/text/numbers.h"

namespace skarm {

void Collector::start() {
  // A type other than these two gets an index past the end, so sprite keeps its earlier value.
  const size_t index = ItemType == Types::Gem ? 0 : ItemType == Types::PowerUp ? 1 : Icons.size();
  if (index < Icons.size()) sprite = Icons[index];
  if (!icon) return;
  if (sprite.valid()) icon->sprite = sprite;
  icon->SetNativeSize();
}

void Collector::update() {
  if (scoreText) scoreText->text = formatInt(Score);
}

void Collector::visitFields(FieldVisitor& v) {
  v.field("ItemType", ItemType, {"Gem", "PowerUp"});
  v.field("Icons", Icons);
  v.field("Score", Score);
  v.field("icon", icon);
  v.field("scoreText", scoreText);
  v.field("sprite", sprite);
}

}  // namespace skarm
