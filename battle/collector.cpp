#include "battle/collector.h"

#include "platform/text/numbers.h"

namespace skarm {

void Collector::start() {
  const size_t index = ItemType == Types::Gem ? 0 : ItemType == Types::PowerUp ? 1 : Icons.size();
  if (index < Icons.size()) sprite = Icons[index];
  if (!icon) return;
  if (sprite.valid()) icon->sprite = sprite;
  icon->SetNativeSize();
}

void Collector::update() {
  if (scoreText) scoreText->text = formatInt(Score);
}

void Collector::remapReferences(const ReferenceMap& m) {
  icon = m.map(icon);
  scoreText = m.map(scoreText);
}

}  // namespace skarm
