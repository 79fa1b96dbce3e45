/*
 * Builds the shared pieces of a battle on an engine: its systems, the interface lookup, the
 * player's rig, bots, reward and projectile templates, ground and walls. A scene builder calls
 * ensureBattleSystems first, then loadBattleFile, whose result carries both the objects found by
 * path and the interface that buildPlayerRig wires into the fighter. Bots come either wholly from
 * code through buildBot, or from a file's template that dressBot completes with models and a bar.
 * Both ways, and the player's rig, share the same small helpers for models, attack numbers and
 * health.
 */
#include "scenes/battle_common.h"
#include "scenes/ui_kit.h"

#include "battle/attack.h"
#include "battle/battle_layers.h"
#include "battle/bot.h"
#include "battle/camera_controller.h"
#include "battle/camera_swipe.h"
#include "battle/collector.h"
#include "battle/health.h"
#include "battle/hero.h"
#include "battle/joystick.h"
#include "battle/pickable.h"
#include "battle/projectile.h"
#include "core/roster.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "core/utils_my.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/scene_file/scene_file.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "scenes/look/character_models.h"
#include "scenes/look/mesh_child.h"
#include "scenes/scene_files.h"

namespace skarm {

namespace {

constexpr Color kGemCyan{0.3f, 0.95f, 1.0f, 1};
constexpr Color kBotBar{0.95f, 0.3f, 0.25f, 1};

Sprite sprite(const char* name, Vec2 size) { return Sprite{name, size}; }

// The model starts inactive, so a fighter that carries several shows none of them until one is
// picked and switched on. An Animator is added just where the character builder made none, which
// keeps it to one per model.
Object& buildModel(Engine& engine, Object& parent, std::u16string_view battleId) {
  Object& model = buildCharacterModel(engine, parent, battleId);
  if (!model.getComponent<Animator>()) model.addComponent<Animator>();
  model.setActive(false);
  return model;
}

void fillAttack(Attack& attack, const FighterStats& stats, Object* projectileTemplate) {
  attack.projectileTemplate = projectileTemplate;
  attack.damage = stats.damage;
  attack.projectilesCount = stats.projectilesCount;
  attack.attackDuration = stats.attackDuration;
  attack.maxAttackCount = stats.maxAttackCount;
  attack.reloadingTime = stats.reloadingTime;
}

// Starts the fighter at full hit points and hangs a new bar on it. Since a bar is built at each
// call, call this once per fighter.
void fillHealth(Engine& engine, Object& fighter, Health& health, const FighterStats& stats, Object* reward,
                Color barColor) {
  health.maximumHp = stats.maximumHp;
  health.hp = stats.maximumHp;
  health.reward = reward;
  health.hpBar = &buildHpBar(engine, fighter, barColor);
}

// The fighter's own attack type as the registry makes it. A row whose type the registry does
// not know, or that is no Attack, still fights with the plain one, and the log says so.
Attack& addAttack(Engine& engine, const ComponentRegistry& registry, Object& fighter, const Character& who) {
  // The pointer cast gives null for a component that is no Attack, so that case falls through to
  // the same log line and plain Attack as an unknown type.
  if (const ComponentRegistry::Entry* entry = registry.find(who.attackType))
    if (auto* attack = dynamic_cast<Attack*>(&entry->addTo(fighter))) return *attack;
  engine.logError("the attack \"" + std::string(who.attackType) + "\" of a fighter is no attack the game knows");
  return fighter.addComponent<Attack>();
}

}  // namespace

void ensureBattleSystems(Engine& engine) {
  // Each system is added only when it is missing, so a second call adds nothing. The world has to
  // be there before the layer rules below, which dereference it.
  if (!engine.system<PhysicsWorld>()) engine.addSystem(std::make_unique<PhysicsWorld>());
  // The game adds its world at start, long before any battle: the rules go onto whichever
  // world is there, or every real battle weighs projectile and pickup pairs nobody hears.
  battle_layers::applyTo(*engine.system<PhysicsWorld>());
  if (!engine.system<AnimationSystem>()) engine.addSystem(std::make_unique<AnimationSystem>());
  if (!engine.system<UiEventSystem>()) engine.addSystem(std::make_unique<UiEventSystem>());
}

BattleHud buildBattleHud(Engine& engine, const ComponentRegistry& registry, std::string_view hudFile) {
  SceneFileObjects made;
  if (!loadShippedSceneFile(engine, registry, hudFile, &made)) return {};
  return battleHudIn(engine, made);
}

// Whatever the file lacks stays null in the result, so users of the interface must allow for
// missing parts. Call it once per built interface: each call adds another action to the attack
// button, and one press would then strike more than once.
BattleHud battleHudIn(Engine& engine, const SceneFileObjects& made) {
  BattleHud hud;
  hud.canvas = made.find("/Canvas");
  if (Object* stick = made.find("/Canvas/Joystick")) hud.joystick = stick->getComponent<Joystick>();
  if (Object* attack = made.find("/Canvas/AttackButton")) hud.attackButton = attack->getComponent<Button>();
  if (Object* money = made.find("/Canvas/MoneyText")) hud.money = money->getComponent<Text>();
  if (Object* gem = made.find("/Canvas/GemIcon")) hud.gemIcon = gem->getComponent<Image>();
  // In the arena the player's fighter is a copy made at scene start, so the button looks it
  // up at the press instead of holding a fighter of its own; no scene-file action can name it.
  Engine* e = &engine;
  // The action keeps a plain pointer to the engine, so the engine must outlive the button. A press
  // with no object tagged "Player", or one without an Attack, does nothing.
  if (hud.attackButton)
    hud.attackButton->addAction([e] {
      if (Object* player = e->findWithTag("Player"))
        if (Attack* a = player->getComponent<Attack>()) a->EasyDamage();
    });
  return hud;
}

bool loadBattleFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName,
                    std::initializer_list<std::string_view> needed, BattleFile& out) {
  if (!loadShippedSceneFile(engine, registry, fileName, &out.made)) return false;
  // Stops at the first missing path and logs that one alone. Passing this check is what lets the
  // scene builders dereference file.find() for their needed paths without testing it again. The
  // interface is looked up only afterwards, so after a failure out.hud is still unfilled.
  for (std::string_view path : needed)
    if (!out.made.find(path)) {
      engine.logError(std::string(fileName) + " has no " + std::string(path) + ", which its battle builder needs");
      return false;
    }
  out.hud = battleHudIn(engine, out.made);
  return true;
}

// Only the angles matter for a directional light, so no position is set.
void addDirectionalLight(Engine& engine) {
  Object& light = engine.createObject("Directional Light");
  light.transform().setEulerAngles({50, -30, 0});
  light.addComponent<DirectionalLight>();
}

// The bar hangs at 2.6, clear of a body whose top is at 2.0. Its 1.6 scale also applies to its
// children: the text's 0.3 becomes 0.48, which puts it at about 3.08, still under the player's gem
// count at 3.4. Keep the child names, since Health works with them.
Object& buildHpBar(Engine& engine, Object& fighter, Color fill) {
  Object& bar = engine.createObject("HpBar", &fighter);
  bar.transform().setLocalPosition({0, 2.6f, 0});
  bar.transform().setLocalScale({1.6f, 1.6f, 1.6f});
  Object& back = engine.createObject("hp_bar_back", &bar);
  auto& backSprite = back.addComponent<SpriteRenderer>();
  backSprite.sprite = sprite("hpbar/back", {64, 18});
  // The back is larger than the fill by 0.1 and 0.08, which leaves a dark rim of 0.05 at each end
  // and 0.04 above and below. Both sizes come from Health's own constants, so a change there keeps
  // the two in step.
  backSprite.size = {Health::kBarWidth + 0.1f, Health::kBarHeight + 0.08f};
  backSprite.color = {0.1f, 0.1f, 0.1f, 0.85f};
  backSprite.billboard = true;
  Object& green = engine.createObject("hp_bar_green", &bar);
  auto& greenSprite = green.addComponent<SpriteRenderer>();
  greenSprite.sprite = sprite("hpbar/fill", {64, 18});
  greenSprite.size = {Health::kBarWidth, Health::kBarHeight};
  greenSprite.color = fill;
  greenSprite.billboard = true;
  Object& text = engine.createObject("hpText", &bar);
  text.transform().setLocalPosition({0, 0.3f, 0});
  auto& textMesh = text.addComponent<TextMesh>();
  textMesh.characterSize = 0.22f;
  return bar;
}

Object& buildProjectileTemplate(Engine& engine, const std::string& name, Color color) {
  Object& t = engine.createTemplate(name);
  // The layer ties the template to the collision rules that ensureBattleSystems puts on the
  // physics world.
  t.setLayer(battle_layers::Projectile);
  // The burst is centred 5 up and 6 ahead before its spread; this brings it down around the
  // fighter's own spot and just ahead, since bots walk right up onto what they attack.
  t.transform().setLocalPosition({-1.0f, -4.5f, -8.0f});
  t.addComponent<BoxCollider>().isTrigger = true;
  t.addComponent<Projectile>();
  // The hit volume is wide (the attack scales it to 2 x 2..3 x 2); what shows is a small
  // spark in its middle, so a burst reads as sparks rather than a wall.
  meshChild(engine, t, "Spark", MeshShape::Sphere, {0, 0, 0}, {0.3f, 0.25f, 0.3f}, color);
  return t;
}

// The trigger's centre height equals its radius, so it spans 0 to 1.2 above the gem's origin. A
// gem placed at ground level therefore rests on the ground and reaches into a walking fighter's
// body.
Object& buildGemTemplate(Engine& engine) {
  Object& gem = engine.createTemplate("Gem");
  gem.setLayer(battle_layers::Pickup);
  auto& trigger = gem.addComponent<SphereCollider>();
  trigger.isTrigger = true;
  trigger.radius = 0.6f;
  trigger.center = {0, 0.6f, 0};
  gem.addComponent<Pickable>();
  meshChild(engine, gem, "Stone", MeshShape::Sphere, {0, 0.6f, 0}, {0.5f, 0.7f, 0.5f}, kGemCyan);
  return gem;
}

const Character& chosenFighter(const Engine& engine) {
  // A bare engine (a test or a tool building the scene) has no store: nothing is chosen there.
  if (!engine.system<StoreSystem>()) return chosenCharacter(u"");
  UtilsMy utils;
  return chosenCharacter(StoredPrefs(prefStore(engine), utils).getString(keys::SkarmerBattle));
}

// The order matters: the models are made first and handed to the camera controller last, and the
// hero must exist before the camera can be linked to it. Null interface parts are passed on as
// they are. The returned pointers name the objects under `root` itself; if `root` is a template,
// they do not follow to its copies.
PlayerRig buildPlayerRig(Engine& engine, const ComponentRegistry& registry, Object& root, const PlayerSetup& setup,
                         const BattleHud& hud) {
  const Character& chosen = chosenFighter(engine);
  PlayerRig rig;
  rig.root = &root;
  Object& fighter = engine.createObject("Player", &root);
  fighter.setTag("Player");
  rig.fighter = &fighter;
  // A height of 2 centred at 1 puts the feet at the fighter's origin and the head at 2.0, the same
  // measures as a bot's capsule.
  auto& body = fighter.addComponent<CharacterController>();
  body.radius = 0.5f;
  body.height = 2.0f;
  body.center = {0, 1, 0};

  // Kept in battleIds() order, because the camera controller's fields are filled further down by
  // position in this list.
  std::vector<Object*> models;
  for (std::u16string_view id : battleIds()) models.push_back(&buildModel(engine, fighter, id));

  hero& h = fighter.addComponent<hero>();
  h.speedMove = setup.speedMove;
  h.joystick = hud.joystick;
  h.money = hud.money;
  h.coinsTemplate = setup.coinsTemplate;
  h.nameCoins = u"coinCoin";
  rig.Hero = &h;
  rig.attack = &addAttack(engine, registry, fighter, chosen);
  // Works through the Attack base, so the chosen fighter's numbers reach whichever attack type was
  // added.
  fillAttack(*rig.attack, chosen.strength, setup.projectileTemplate);
  rig.health = &fighter.addComponent<Health>();
  fillHealth(engine, fighter, *rig.health, chosen.strength, setup.reward, {0.3f, 0.9f, 0.35f, 1});

  // Gems the player walks over are counted above the fighter and shown with their icon.
  Object& gemScore = engine.createObject("GemScore", &fighter);
  gemScore.transform().setLocalPosition({0, 3.4f, 0});
  auto& gemText = gemScore.addComponent<TextMesh>();
  gemText.characterSize = 0.3f;
  gemText.color = kGemCyan;
  auto& collector = fighter.addComponent<Collector>();
  collector.ItemType = Types::Gem;
  collector.Icons = {sprite("gem", {80, 80}), sprite("circle", {80, 80})};
  collector.icon = hud.gemIcon;
  collector.scoreText = &gemText;

  // The camera is the fighter's sibling, so it never turns with the fighter.
  Object& cam = engine.createObject("Main Camera", &root);
  rig.camera = &cam;
  h.MainCamera = &cam;
  Object* lens = &cam;
  if (setup.swipeCamera) {
    // The rig sits on the fighter and turns in place; the lens on it circles the fighter.
    lens = &engine.createObject("Lens", &cam);
    lens->transform().setLocalPosition(setup.cameraOffset);
  } else {
    cam.transform().setLocalPosition(setup.cameraOffset);
  }
  // Aims at a point 1 above the rig's origin, the middle of the fighter's body, rather than at its
  // feet. With an offset of {0, 13, -12} the direction is {0, -12, 12}, a view 45 degrees
  // downward.
  lens->transform().setLocalRotation(lookRotation(-setup.cameraOffset + Vec3(0, 1.0f, 0)));
  auto& camera = lens->addComponent<Camera>();
  camera.fieldOfView = 55;
  camera.backgroundColor = setup.sky;
  camera.farClip = 400;

  // The controller goes on the outer camera object in both modes, never on the lens, so with
  // swipes the lens keeps its offset while its parent moves and turns.
  auto& follow = cam.addComponent<CameraController>();
  follow.Hero = &h;
  size_t i = 0;
  for (std::u16string_view id : battleIds()) {
    // An id without a field in the controller is skipped, but the index still advances. Were it
    // advanced only on a match, each later id would get the model of the one before it.
    if (Ref<Object>* field = follow.modelFor(id)) *field = models[i];
    ++i;
  }
  rig.cameraController = &follow;
  if (setup.swipeCamera) {
    auto& swipe = cam.addComponent<CameraSwipe>();
    swipe.joystick = hud.joystick;
    rig.cameraSwipe = &swipe;
  }
  return rig;
}

// A bot uses the plain Attack, so no registry is needed here. The one set of stats feeds both the
// attack and the health.
void buildBot(Engine& engine, Object& bot, const BotSetup& setup) {
  bot.setTag("Bot");
  auto& capsule = bot.addComponent<CapsuleCollider>();
  capsule.center = {0, 1, 0};
  capsule.radius = 0.5f;
  capsule.height = 2.0f;

  auto& b = bot.addComponent<Bot>();
  b.speed = setup.speed;
  b.detectionDistance = setup.detectionDistance;
  b.roamCentre = setup.roamCentre;
  b.roamRadius = setup.roamRadius;
  for (const std::u16string& id : setup.looks) b.skarmers.push_back(&buildModel(engine, bot, id));
  auto& attack = bot.addComponent<Attack>();
  fillAttack(attack, setup.stats, setup.projectileTemplate);
  auto& health = bot.addComponent<Health>();
  fillHealth(engine, bot, health, setup.stats, setup.reward, kBotBar);
}

void buildBots(Engine& engine, std::span<const Vec3> spots, const BotSetup& setup, int firstNumber) {
  int n = firstNumber;
  for (Vec3 spot : spots) {
    Object& b = engine.createObject("Bot" + std::to_string(n++));
    b.transform().setPosition(spot);
    buildBot(engine, b, setup);
  }
}

// Adds to what the bot already has: a second call would append the models again and build another
// bar. Dress either the template or its copies, not both. The hit points are left as the file set
// them.
void dressBot(Engine& engine, Object& bot, std::span<const std::u16string_view> looks) {
  Bot* b = bot.getComponent<Bot>();
  for (std::u16string_view id : looks) {
    Object& model = buildModel(engine, bot, id);
    if (b) b->skarmers.emplace_back(&model);
  }
  if (Health* health = bot.getComponent<Health>()) health->hpBar = &buildHpBar(engine, bot, kBotBar);
}

// These are positions local to "/BotSpots", and placeBots uses them as world positions, so a
// placement of "/BotSpots" itself has no effect on where the bots stand.
std::vector<Vec3> botSpots(const BattleFile& file) {
  std::vector<Vec3> spots;
  if (const Object* list = file.find("/BotSpots"))
    for (const auto& spot : list->children()) spots.push_back(spot->transform().localPosition());
  return spots;
}

// Each copy is dressed on its own and the template stays untouched. On the beach 3 x 4 orbs take
// the numbers 1 to 12, so `firstNumber` is 13 and the first bot is "Bot13".
void placeBots(Engine& engine, const Object& bot, std::span<const Vec3> spots,
               std::span<const std::u16string_view> looks, int firstNumber) {
  int n = firstNumber;
  for (Vec3 spot : spots) {
    Object& b = engine.instantiate(bot);
    b.setName("Bot" + std::to_string(n++));
    b.transform().setPosition(spot);
    dressBot(engine, b, looks);
  }
}

// The y of `centre` is ignored in favour of `height`, and size.y is the extent along z. The box is
// 1 thick and centred half a unit down, so its top lies exactly at `height`. The division by 10
// fits a plane mesh 10 units wide at scale 1: a 60 wide ground gets scale 6.
Object& buildGround(Engine& engine, const std::string& name, Vec3 centre, Vec2 size, float height, Color color) {
  Object& ground = engine.createObject(name);
  ground.transform().setPosition({centre.x, height, centre.z});
  auto& box = ground.addComponent<BoxCollider>();
  box.size = {size.x, 1.0f, size.y};
  box.center = {0, -0.5f, 0};
  meshChild(engine, ground, "Surface", MeshShape::Plane, {0, 0, 0}, {size.x / 10, 1, size.y / 10}, color);
  return ground;
}

// `centre` is the middle of the box, so a wall 3 high that stands on ground at 0 needs a y of 1.5.
// Collider and mesh take the same size, so what is seen is what blocks.
Object& buildWall(Engine& engine, const std::string& name, Vec3 centre, Vec3 size, Color color) {
  Object& wall = engine.createObject(name);
  wall.transform().setPosition(centre);
  wall.addComponent<BoxCollider>().size = size;
  meshChild(engine, wall, "Block", MeshShape::Box, {0, 0, 0}, size, color);
  return wall;
}

}  // namespace skarm
