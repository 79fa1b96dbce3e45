// The character shop's slots: the three name requests go out together, each slot shows the
// model its name selects on its own layer (the model and all its descendants), and the price
// label reads the server's text followed by " coins".
#include <gtest/gtest.h>

#include <set>

#include "core/roster.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "shop/shop_character_load.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

class ShopSlots : public ControllerTest {
 protected:
  // Thirteen models, each with a child and a grandchild on the default layer.
  void enter() {
    stage([this](Engine& e) {
      ShopCharacterLoad& load = e.createObject("Shop").addComponent<ShopCharacterLoad>();
      for (int i = 0; i < 13; ++i) {
        Object& model = e.createObject("Model" + std::to_string(i));
        e.createObject("Body", &model).setLayer(3);
        e.createObject("Head", &model.child(0));
        model.setActive(false);
        load.skarmers.emplace_back(model);
      }
      for (Ref<Text>* label : {&load.buttonSlot1, &load.buttonSlot2, &load.buttonSlot3, &load.nameSlot1,
                               &load.nameSlot2, &load.nameSlot3}) {
        Text& t = e.createObject("Price").addComponent<Text>();
        t.text = u"editor";
        *label = t;
      }
      shop = load;
    });
  }
  void offer(const std::string& n1, const std::string& n2, const std::string& n3) {
    const std::string names[] = {n1, n2, n3};
    for (int slot = 1; slot <= 3; ++slot) {
      server.script("/shop/characters_slot" + std::to_string(slot) + "/name", {names[slot - 1]});
      server.script("/shop/characters_slot" + std::to_string(slot) + "/cost", {std::to_string(100 * slot + 50)});
    }
  }
  Object& model(int position) const { return *shop->skarmers[position]; }
  std::vector<int> shownPositions() const {
    std::vector<int> shown;
    for (int i = 0; i < 13; ++i)
      if (model(i).activeSelf()) shown.push_back(i);
    return shown;
  }
  // The model and every descendant carry `layer`.
  static bool onLayer(Object& object, int layer) {
    if (object.layer() != layer) return false;
    for (const auto& child : object.children())
      if (!onLayer(*child, layer)) return false;
    return true;
  }
  std::string label(int slot) const {
    const Ref<Text>* labels[] = {&shop->buttonSlot1, &shop->buttonSlot2, &shop->buttonSlot3};
    return toUtf8((*labels[slot - 1])->text);
  }
  Ref<ShopCharacterLoad> shop;
};

TEST_F(ShopSlots, NamesSelectTheirPositionsAndNoNameSelectsThree) {
  const std::pair<std::u16string, int> cases[] = {
      {u"Tikk", 0}, {u"Ravik", 1},  {u"Tarko", 2}, {u"Pimi", 4},  {u"Varla", 5}, {u"Tikk_Virus", 6},
      {u"Zuda", 7}, {u"Quenna", 8}, {u"Nilo", 9},  {u"Ozzi", 10}, {u"Nebb", 11}, {u"Gorv", 12},
      {u"Kazo", 0}, {u"tikk", 0},   {u"", 0},      {u"Zuda ", 0}, {u"3", 0},
  };
  for (const auto& [name, position] : cases) EXPECT_EQ(ShopCharacterLoad::positionOf(name), position) << toUtf8(name);
}

TEST_F(ShopSlots, EveryNameTheServerMayOfferHasAModelOfItsOwn) {
  // The server offers only these names; one falling through to the first model would show
  // Tikk in a slot that sells someone else.
  std::set<int> positions;
  for (auto name : shopModelNames()) positions.insert(ShopCharacterLoad::positionOf(name));
  EXPECT_EQ(positions.size(), shopModelNames().size());
}

TEST_F(ShopSlots, EachSlotShowsItsModelOnItsLayerAndItsPrice) {
  offer("Zuda", "Tikk_Virus", "Gorv");
  enter();
  // The three name requests leave in the first frame, before any reply.
  runFrames(1);
  EXPECT_EQ(http.inFlight(), 3u);
  ASSERT_TRUE(settle(6));
  // All three names left in the first frame; the server may see them in any order, and a
  // price request can overtake a name request of another slot.
  std::multiset<std::string> paths;
  for (const auto& r : server.requests()) paths.insert(r.path);
  EXPECT_EQ(paths, (std::multiset<std::string>{"/shop/characters_slot1/name", "/shop/characters_slot2/name",
                                               "/shop/characters_slot3/name", "/shop/characters_slot1/cost",
                                               "/shop/characters_slot2/cost", "/shop/characters_slot3/cost"}));
  EXPECT_EQ(shownPositions(), (std::vector<int>{6, 7, 12}));
  EXPECT_TRUE(onLayer(model(7), 8));
  EXPECT_TRUE(onLayer(model(6), 9));
  EXPECT_TRUE(onLayer(model(12), 10));
  EXPECT_EQ(label(1), "150 coins");
  EXPECT_EQ(label(2), "250 coins");
  EXPECT_EQ(label(3), "350 coins");
  EXPECT_EQ(toUtf8(shop->nameSlot1->text), "Zuda");
  EXPECT_EQ(toUtf8(shop->nameSlot2->text), "TIKK");  // the virus variant is Tikk, as the roster names him
  EXPECT_EQ(toUtf8(shop->nameSlot3->text), "Gorv");
  for (const auto& r : server.requests()) EXPECT_EQ(r.method, "GET");
}

TEST_F(ShopSlots, TwoSlotsNamingOneCharacterShareItsModel) {
  // One model, so it shows only in the slot whose reply came last: intended, the server never
  // offers one character twice.
  offer("Pimi", "Nilo", "Pimi");
  enter();
  ASSERT_TRUE(settle(6));
  EXPECT_EQ(shownPositions(), (std::vector<int>{4, 9}));
  EXPECT_TRUE(onLayer(model(4), 8) || onLayer(model(4), 10));
  EXPECT_TRUE(onLayer(model(9), 9));
}

TEST_F(ShopSlots, UnknownNamesAllFallToTheFirstModel) {
  offer("Nobody", "", "Varla");
  enter();
  ASSERT_TRUE(settle(6));
  EXPECT_EQ(shownPositions(), (std::vector<int>{0, 5}));
  EXPECT_TRUE(onLayer(model(0), 8) || onLayer(model(0), 9));
}

TEST_F(ShopSlots, AServerThatIsDownShowsModelZeroAndBareCoins) {
  server.stop();
  enter();
  runUntil([&] { return label(1) != "editor" && label(2) != "editor" && label(3) != "editor"; }, 600);
  EXPECT_EQ(shownPositions(), std::vector<int>{0});
  const int layer = model(0).layer();
  EXPECT_TRUE(layer == 8 || layer == 9 || layer == 10) << layer;
  EXPECT_TRUE(onLayer(model(0), layer));
  for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(label(slot), " coins");
}

TEST_F(ShopSlots, LeavingBeforeTheRepliesTouchesNothing) {
  offer("Zuda", "Pimi", "Gorv");
  enter();
  Ref<Object> zuda = shop->skarmers[7];
  engine.loadScene("ShopScene");
  runFrames(1);
  ASSERT_EQ(engine.activeSceneName(), "ShopScene");
  settle(3);
  EXPECT_EQ(zuda.get(), nullptr) << "the screen went with its scene";
  EXPECT_TRUE(store->entries().size() == 1u) << "only the token";
}

TEST_F(ShopSlots, AShortModelListShowsNothingForAMissingPosition) {
  offer("Gorv", "Tikk", "Gorv");
  enter();
  shop->skarmers.resize(5);
  ASSERT_TRUE(settle(6));
  EXPECT_TRUE(model(0).activeSelf()) << "Tikk is at position 0";
  EXPECT_EQ(label(1), "150 coins");
}

}  // namespace
}  // namespace skarm::test
