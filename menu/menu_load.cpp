/*
 * Reads the device store once, in start, and copies each value into the scene's element for it.
 * Elements the scene left unset are skipped. An unknown mode or icon keeps the scene's own look,
 * while an unknown fighter falls back to a default figure.
 */
#include "menu/menu_load.h"

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

void MenuLoad::visitFields(FieldVisitor& v) {
  v.field("trophies", trophies);
  v.field("playerName", playerName);
  v.field("nameEvent", nameEvent);
  v.field("tagText", tagText);
  v.field("PlayerIcon", PlayerIcon);
  icons.visit(v);
  figures.visit(v);
  v.field("buttonMode", buttonMode);
  v.field("LastfallMode", LastfallMode);
  v.field("SkarmBallBeachMode", SkarmBallBeachMode);
}

const Sprite* MenuLoad::iconFor(std::u16string_view icon) const { return icons.find(icon); }

// The second lookup is dereferenced unchecked: the character that chosenCharacter gives for an
// empty id must have a figure field.
Ref<Object>& MenuLoad::figureFor(std::u16string_view id) {
  if (Ref<Object>* figure = figures.find(id)) return *figure;
  return *figures.find(chosenCharacter(u"").battleId);
}

void MenuLoad::showMode(std::u16string_view mode) {
  // "Crystor", "Lastfall2" and nothing at all keep the picture and label of the scene.
  if (mode == u"Lastfall") {
    if (buttonMode) buttonMode->sprite = LastfallMode;
    if (nameEvent) nameEvent->text = u"Ластфолл";
  } else if (mode == u"SkarmBallBeach") {
    if (buttonMode) buttonMode->sprite = SkarmBallBeachMode;
    if (nameEvent) nameEvent->text = u"СкармБол";
  }
}

void MenuLoad::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  showMode(prefs.getString(keys::GameMode));
  if (tagText) tagText->text = prefs.getString(keys::Tag);
  if (playerName) playerName->text = prefs.getString(keys::NamePlayer);
  // Trophies pass through a number, unlike the name and the tag, which are shown as stored.
  if (trophies) trophies->text = formatInt(prefs.getInt(keys::Trophies));
  if (const Sprite* icon = iconFor(prefs.getString(keys::PlayerIcon)); icon && PlayerIcon) PlayerIcon->sprite = *icon;
  // Only switches one figure on; the others are not switched off here, so they have to start
  // inactive in the scene.
  if (Ref<Object>& figure = figureFor(prefs.getString(keys::SkarmerBattle))) figure->setActive(true);
}

}  // namespace skarm
