#include "menu/resources_load.h"

#include <algorithm>
#include <cmath>

#include "core/protocol.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "menu/game_context.h"
#include "menu/loading.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

void ResourcesLoad::visitFields(FieldVisitor& v) {
  v.field("goldCountText", goldCountText);
  v.field("gemsCountText", gemsCountText);
  v.field("add_numbers_count", add_numbers_count);
  v.field("number_plus", number_plus);
  v.field("askServer", askServer);
}

void ResourcesLoad::show(Text* text, int designedSize, std::u16string_view balance) {
  if (balance.empty() || !text) return;
  text->fontSize = designedSize;
  text->text = std::u16string(balance);  // as stored: no parsing, no formatting
  const int excess = static_cast<int>(balance.size()) - 4;
  if (excess < 1) return;
  add_numbers_count = excess;
  number_plus = 0.5f + 0.5f * std::pow(-1.0f, static_cast<float>(excess));
  const int shrunk = text->fontSize - static_cast<int>(std::lround(5.0f * number_plus)) - 5 * add_numbers_count;
  // A balance of a dozen characters (only a damaged store holds one) would push the size
  // below zero; the text stays drawable at the smallest size instead.
  text->fontSize = std::max(1, shrunk);
}

void ResourcesLoad::start() {
  goldDesigned_ = goldCountText ? goldCountText->fontSize : 0;
  gemsDesigned_ = gemsCountText ? gemsCountText->fontSize : 0;
  StoredPrefs prefs(prefStore(engine()), utils);
  show(goldCountText.get(), goldDesigned_, prefs.getString(keys::Coins));
  show(gemsCountText.get(), gemsDesigned_, prefs.getString(keys::Gems));
  if (askServer) startRoutine(askServerBalances());
}

Routine ResourcesLoad::askServerBalances() {
  StoredPrefs prefs(prefStore(engine()), utils);
  const Answer<Account> account = co_await requestLogin(
      engine(), Loading::deviceFieldsOf(gameContext().dataFolder, Loading::kClientVersion),
      prefs.getString(keys::Token));
  // Anything but an account (no answer, a ban, an old version) leaves the device's figures;
  // the next start deals with it as a start does.
  if (!account || account->code == protocol::AccountCodeUpdateRequired) co_return;
  prefs.setString(keys::Coins, formatInt(account->coins));
  prefs.setString(keys::Gems, formatInt(account->gems));
  show(goldCountText.get(), goldDesigned_, prefs.getString(keys::Coins));
  show(gemsCountText.get(), gemsDesigned_, prefs.getString(keys::Gems));
}

}  // namespace skarm
