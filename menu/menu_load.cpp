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
  v.field("ZudaIcon", ZudaIcon);
  v.field("VarlaIcon", VarlaIcon);
  v.field("TuvoIcon", TuvoIcon);
  v.field("TarkoIcon", TarkoIcon);
  v.field("RavikIcon", RavikIcon);
  v.field("QuennaIcon", QuennaIcon);
  v.field("PimiIcon", PimiIcon);
  v.field("KazoIcon", KazoIcon);
  v.field("TikkIcon", TikkIcon);
  v.field("VarlaMenu", VarlaMenu);
  v.field("TarkoMenu", TarkoMenu);
  v.field("TikkMenu", TikkMenu);
  v.field("PimiMenu", PimiMenu);
  v.field("RavikMenu", RavikMenu);
  v.field("QuennaMenu", QuennaMenu);
  v.field("KazoBrownMenu", KazoBrownMenu);
  v.field("TikkVirusMenu", TikkVirusMenu);
  v.field("ZudaMenu", ZudaMenu);
  v.field("NiloMenu", NiloMenu);
  v.field("OzziMenu", OzziMenu);
  v.field("GorvMenu", GorvMenu);
  v.field("NebbMenu", NebbMenu);
  v.field("buttonMode", buttonMode);
  v.field("LastfallMode", LastfallMode);
  v.field("SkarmBallBeachMode", SkarmBallBeachMode);
}

const Sprite* MenuLoad::iconFor(std::u16string_view icon) const {
  if (icon == u"Zuda") return &ZudaIcon;
  if (icon == u"Varla") return &VarlaIcon;
  if (icon == u"Tuvo") return &TuvoIcon;
  if (icon == u"Tarko") return &TarkoIcon;
  if (icon == u"IconRavik") return &RavikIcon;
  if (icon == u"IconQuenna") return &QuennaIcon;
  if (icon == u"IconPimi") return &PimiIcon;
  if (icon == u"Kazo") return &KazoIcon;
  if (icon == u"TIKK") return &TikkIcon;
  return nullptr;
}

Ref<Object>& MenuLoad::figureFor(std::u16string_view id) {
  if (id == u"varla") return VarlaMenu;
  if (id == u"tikk") return TikkMenu;
  if (id == u"tarko") return TarkoMenu;
  if (id == u"zuda") return ZudaMenu;
  if (id == u"pimi") return PimiMenu;
  if (id == u"ravik") return RavikMenu;
  if (id == u"quenna") return QuennaMenu;
  if (id == u"kazobrown") return KazoBrownMenu;
  if (id == u"tikkvirus") return TikkVirusMenu;
  if (id == u"nilo") return NiloMenu;
  if (id == u"ozzi") return OzziMenu;
  if (id == u"gorv") return GorvMenu;
  if (id == u"nebb") return NebbMenu;
  return VarlaMenu;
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
  if (trophies) trophies->text = formatInt(prefs.getInt(keys::Trophies));
  if (const Sprite* icon = iconFor(prefs.getString(keys::PlayerIcon)); icon && PlayerIcon) PlayerIcon->sprite = *icon;
  if (Ref<Object>& figure = figureFor(prefs.getString(keys::SkarmerBattle))) figure->setActive(true);
}

}  // namespace skarm
