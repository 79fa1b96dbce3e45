/*
 * Lists the device store as text lines and splits them over two columns. The catalogue is walked
 * first and the stored key of each name remembered, so that a second walk over the raw entries can
 * count those the catalogue does not account for. The columns are filled only in start(), so later
 * changes of the store do not appear in them.
 */
#include "menu/store_view.h"

#include <set>

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {
// Long values (a damaged entry, say) are cut so one entry never fills the screen.
constexpr size_t kLongestValue = 24;

// A value of 30 units becomes its first 24 and "...", while one of exactly 24 stays whole. The
// quotes make an empty value or outer blanks visible.
std::u16string shown(std::u16string value) {
  for (char16_t& c : value)
    if (c < u' ') c = u'?';  // control units would break the column
  if (value.size() > kLongestValue) value = value.substr(0, kLongestValue) + u"...";
  return u"\"" + value + u"\"";
}
}  // namespace

void StoreView::visitFields(FieldVisitor& v) {
  v.field("leftColumn", leftColumn);
  v.field("rightColumn", rightColumn);
}

std::vector<std::u16string> StoreView::lines(PrefStore& store) {
  StoredPrefs prefs(store);
  std::vector<std::u16string> out;
  std::set<std::u16string> known;
  for (const PrefKeySpec& entry : prefCatalogue()) {
    const std::u16string key = prefs.storedKey(entry.name);
    known.insert(key);
    if (!store.hasKey(key)) continue;
    std::u16string line = std::u16string(entry.name) + u": ";
    // Tested before the type, so that the token never reaches the branch that prints its text.
    if (entry.name == keys::Token) {
      line += u"(hidden, " + formatInt(static_cast<int64_t>(store.getString(key).size())) + u" units)";
    } else if (entry.type == PrefType::Int) {
      line += formatInt(store.getInt(key));
    } else {
      line += shown(prefs.getString(entry.name));
    }
    out.push_back(std::move(line));
  }
  size_t unknown = 0;
  for (const PrefStore::Entry& e : store.entries())
    if (!known.count(e.key)) ++unknown;
  if (unknown) out.push_back(formatInt(static_cast<int64_t>(unknown)) + u" other entries");
  if (out.empty()) out.push_back(u"The store is empty.");
  return out;
}

void StoreView::start() {
  const std::vector<std::u16string> all = lines(prefStore(engine()));
  // Rounded up, so the left column takes the odd line: 7 lines give 4 and 3.
  const size_t half = (all.size() + 1) / 2;
  std::u16string left, right;
  for (size_t i = 0; i < all.size(); ++i) (i < half ? left : right) += all[i] + u"\n";
  if (leftColumn) leftColumn->text = left;
  if (rightColumn) rightColumn->text = right;
}

}  // namespace skarm
