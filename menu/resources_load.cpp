#include "menu/resources_load.h"

#include <algorithm>
#include <cmath>

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

void ResourcesLoad::visitFields(FieldVisitor& v) {
  v.field("goldCountText", goldCountText);
  v.field("gemsCountText", gemsCountText);
  v.field("add_numbers_count", add_numbers_count);
  v.field("number_plus", number_plus);
}

void ResourcesLoad::show(Text* text, std::u16string_view balance) {
  if (balance.empty() || !text) return;
  text->text = std::u16string(balance);  // as stored: no parsing, no formatting
  const int excess = static_cast<int>(balance.size()) - 4;
  if (excess < 1) return;
  add_numbers_count = excess;
  number_plus = 0.5f + 0.5f * std::pow(-1.0f, static_cast<float>(excess));
  // The scene is built afresh on every entry, so this is always the designed size.
  const int shrunk = text->fontSize - static_cast<int>(std::lround(5.0f * number_plus)) - 5 * add_numbers_count;
  // A balance of a dozen characters (only a damaged store holds one) would push the size
  // below zero; the text stays drawable at the smallest size instead.
  text->fontSize = std::max(1, shrunk);
}

void ResourcesLoad::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  show(goldCountText.get(), prefs.getString(keys::Coins));
  show(gemsCountText.get(), prefs.getString(keys::Gems));
}

}  // namespace skarm
