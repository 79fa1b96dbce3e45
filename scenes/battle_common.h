// The pieces every battle scene is built from: the interface (joystick, attack button, money
// label), the player's rig (fighter, thirteen models, camera), bots, hit-point bars,
// projectiles and the rewards dropped by the fallen.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/roster.h"
#include "platform/engine/graphics.h"
#include "platform/engine/math3d.h"
#include "platform/scene_file/scene_file.h"

namespace skarm {

class Attack;
class Button;
class CameraController;
class CameraSwipe;
class ComponentRegistry;
class Engine;
class Health;
class Image;
class Joystick;
class Object;
class Text;
class hero;

using FighterStats = FighterStrength;

struct BattleHud {
  Object* canvas = nullptr;
  Joystick* joystick = nullptr;
  Button* attackButton = nullptr;
  Text* money = nullptr;
  Image* gemIcon = nullptr;
};

// The physics world, the animation system and the interface events, once per engine.
void ensureBattleSystems(Engine& engine);

// The interface from its scene file (battle_hud.yaml, or a scene's own): canvas, joystick,
// attack button (bound here: it fires the player's attack, whichever fighter is tagged
// "Player" at the press), money label and gem icon. Empty when the file is refused.
BattleHud buildBattleHud(Engine& engine, const ComponentRegistry& registry,
                         std::string_view hudFile = "battle_hud.yaml");
// The same, of an interface that a file already built (its "/Canvas").
BattleHud battleHudIn(Engine& engine, const SceneFileObjects& made);

// A battle scene's fixed part, built from its scene file: the interface, and the objects and
// templates its builder fills in or copies, found by path.
struct BattleFile {
  SceneFileObjects made;
  BattleHud hud;
  Object* find(std::string_view path) const { return made.find(path); }
};

// The spots the file's bots stand at: the places of the children of its "/BotSpots"
// template, in their order. Empty when the file has none.
std::vector<Vec3> botSpots(const BattleFile& file);

// Builds the battle file `fileName` into the scene being built. False, with the reason in the
// error log, when the file is refused or lacks one of the `needed` paths; the builder then
// leaves the scene as it is.
bool loadBattleFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName,
                    std::initializer_list<std::string_view> needed, BattleFile& out);

void addDirectionalLight(Engine& engine);

// A bar over a fighter with the children "hp_bar_green" and "hpText" that Health drives.
Object& buildHpBar(Engine& engine, Object& fighter, Color fill);

// A projectile template: a trigger that rides with its attacker. Its own local placement
// brings the attack's burst (centred 5 up and 6 ahead, plus the spread) down around the
// fighter, from just behind it to a few units ahead.
Object& buildProjectileTemplate(Engine& engine, const std::string& name, Color color);

// A gem a fallen fighter leaves behind; any collector that walks over it picks it up.
Object& buildGemTemplate(Engine& engine);

// The player's strength and attack are not here: they come from the chosen fighter's row.
struct PlayerSetup {
  float speedMove = 0.12f;
  Vec3 cameraOffset{0, 11.0f, -9.0f};
  bool swipeCamera = false;  // the rig turns with swipes instead of keeping its heading
  Color sky{0.45f, 0.7f, 0.95f, 1};
  Object* projectileTemplate = nullptr;
  Object* reward = nullptr;
  Object* coinsTemplate = nullptr;
};

struct PlayerRig {
  Object* root = nullptr;     // stays put; fighter and camera are its children
  Object* fighter = nullptr;  // tagged "Player"
  hero* Hero = nullptr;
  Attack* attack = nullptr;
  Health* health = nullptr;
  Object* camera = nullptr;
  CameraController* cameraController = nullptr;
  CameraSwipe* cameraSwipe = nullptr;
};

// Builds under `root` (a scene object or a template): the fighter with its body, hero,
// attack, health, collector and the thirteen models, and the camera that picks the model.
// The attack is the chosen fighter's component type, added through `registry`, and the
// attack and health take their numbers from that fighter's row.
PlayerRig buildPlayerRig(Engine& engine, const ComponentRegistry& registry, Object& root, const PlayerSetup& setup,
                         const BattleHud& hud);

// The fighter the stored choice names; the starter before any choice or without a store.
const Character& chosenFighter(const Engine& engine);

struct BotSetup {
  FighterStats stats{300, 2, 5, 1, 3, 1.0f};
  float speed = 3.5f;
  float detectionDistance = 12.0f;
  Vec3 roamCentre{30, 0, 30};
  float roamRadius = 25.0f;
  std::vector<std::u16string> looks;  // the models it may wear; picked at random
  Object* projectileTemplate = nullptr;
  Object* reward = nullptr;
};

// Makes `bot` (a scene object or a template) a bot fighter tagged "Bot": body collider, Bot,
// Attack, Health with its bar, and the models it may wear.
void buildBot(Engine& engine, Object& bot, const BotSetup& setup);
// One bot per spot, named "Bot<k>" with k counting up from `firstNumber`.
void buildBots(Engine& engine, std::span<const Vec3> spots, const BotSetup& setup, int firstNumber = 1);

// What a bot from a scene file (a scene object or a template, with its Bot, Attack and
// Health) gets from code: the models it may wear, picked at random, and its hit-point bar.
void dressBot(Engine& engine, Object& bot, std::span<const std::u16string_view> looks);
// One copy of the bot template `bot` per spot, named "Bot<k>" with k counting up from
// `firstNumber`, each dressed with `looks`.
void placeBots(Engine& engine, const Object& bot, std::span<const Vec3> spots,
               std::span<const std::u16string_view> looks, int firstNumber = 1);

// A flat ground of the given size with its top at `height`, solid underneath.
Object& buildGround(Engine& engine, const std::string& name, Vec3 centre, Vec2 size, float height, Color color);
// A solid box standing on `base`.
Object& buildWall(Engine& engine, const std::string& name, Vec3 centre, Vec3 size, Color color);

// The battle scenes, one builder each: the fixed part comes from the scene's file
// (battle_<name>.yaml), the builder adds what is generated or made for the chosen fighter.
void buildCrystorScene(Engine& engine, const ComponentRegistry& registry);
void buildVarlaScene(Engine& engine, const ComponentRegistry& registry);
void buildSkarmBallBeachScene(Engine& engine, const ComponentRegistry& registry);
void buildLastfallScene(Engine& engine, const ComponentRegistry& registry);

}  // namespace skarm
