#include "shop/character_load.h"

#include <string_view>
#include <utility>

#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"

namespace skarm {

void CharacterLoad::visitFields(FieldVisitor& v) {
  v.field("ButtonTarko", ButtonTarko);
  v.field("ButtonZuda", ButtonZuda);
  v.field("ButtonQuenna", ButtonQuenna);
  v.field("ButtonTikk", ButtonTikk);
  v.field("ButtonKazo", ButtonKazo);
  v.field("ButtonRavik", ButtonRavik);
  v.field("ButtonPimi", ButtonPimi);
  v.field("ButtonNilo", ButtonNilo);
  v.field("ButtonOzzi", ButtonOzzi);
  v.field("ButtonGorv", ButtonGorv);
  v.field("ButtonNebb", ButtonNebb);
}

void CharacterLoad::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  const std::pair<Ref<Object>*, std::u16string_view> buttons[] = {
      {&ButtonTarko, u"Tarko"}, {&ButtonZuda, u"Zuda"},   {&ButtonQuenna, u"Quenna"}, {&ButtonTikk, u"Tikk"},
      {&ButtonKazo, u"Kazo"},   {&ButtonRavik, u"Ravik"}, {&ButtonPimi, u"Pimi"},     {&ButtonNilo, u"Nilo"},
      {&ButtonOzzi, u"Ozzi"},   {&ButtonGorv, u"Gorv"},   {&ButtonNebb, u"Nebb"}};
  // Only the exact "True" is owned; nothing is ever hidden here.
  for (const auto& [button, flag] : buttons)
    if (*button && prefs.getString(flag) == u"True") (*button)->setActive(true);
}

}  // namespace skarm
