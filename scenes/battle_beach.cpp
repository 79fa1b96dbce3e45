// "SkarmBallBeachScene": a walled beach with the skarm ball. The stick drives the fighter and
// the ball at once (the ball with its own drift), both sweep up the power-up orbs lying in
// the sand, and the camera circles the fighter with swipes. Five bots to beat.
#include "battle/battle_layers.h"
#include "battle/collector.h"
#include "battle/joystick.h"
#include "battle/logic_client_bot.h"
#include "battle/pickable.h"
#include "core/roster.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"
#include "scenes/battle_common.h"

namespace skarm {

namespace {

constexpr Color kSand{0.95f, 0.86f, 0.6f, 1};
constexpr Color kSeaWall{0.25f, 0.55f, 0.85f, 0.6f};
constexpr Color kOrb{0.75f, 0.4f, 1.0f, 1};
constexpr Color kBall{1.0f, 1.0f, 1.0f, 1};
constexpr float kHalf = 25;

Object& powerUpOrb(Engine& engine, Vec3 where, int n) {
  Object& orb = engine.createObject("PowerUp" + std::to_string(n));
  orb.transform().setPosition(where);
  orb.setLayer(battle_layers::Pickup);
  auto& trigger = orb.addComponent<SphereCollider>();
  trigger.isTrigger = true;
  trigger.radius = 0.7f;
  trigger.center = {0, 0.7f, 0};
  orb.addComponent<Pickable>();
  Object& look = engine.createObject("Glow", &orb);
  look.transform().setLocalPosition({0, 0.7f, 0});
  look.transform().setLocalScale({0.6f, 0.6f, 0.6f});
  auto& mesh = look.addComponent<MeshRenderer>();
  mesh.shape = MeshShape::Sphere;
  mesh.color = kOrb;
  return orb;
}

}  // namespace

// Code: the power-up orbs lie in generated rows and the bots are placed in a row of spots;
// only the interface is a file.
void buildSkarmBallBeachScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleHud hud = buildBattleHud(engine, registry, "battle_hud_beach.yaml");
  addDirectionalLight(engine);

  buildGround(engine, "Beach", {0, 0, 0}, {2 * kHalf, 2 * kHalf}, 0, kSand);
  buildWall(engine, "SeaWest", {-kHalf - 0.5f, 1.5f, 0}, {1, 3, 2 * kHalf + 2}, kSeaWall);
  buildWall(engine, "SeaEast", {kHalf + 0.5f, 1.5f, 0}, {1, 3, 2 * kHalf + 2}, kSeaWall);
  buildWall(engine, "SeaSouth", {0, 1.5f, -kHalf - 0.5f}, {2 * kHalf + 2, 3, 1}, kSeaWall);
  buildWall(engine, "SeaNorth", {0, 1.5f, kHalf + 0.5f}, {2 * kHalf + 2, 3, 1}, kSeaWall);

  Object& gem = buildGemTemplate(engine);
  Object& playerShot = buildProjectileTemplate(engine, "PlayerProjectile", {1.0f, 0.85f, 0.2f, 0.85f});
  Object& botShot = buildProjectileTemplate(engine, "BotProjectile", {1.0f, 0.3f, 0.25f, 0.85f});

  Object& rigRoot = engine.createObject("PlayerSpawn");
  rigRoot.transform().setPosition({0, 0, -15});
  PlayerSetup player;
  player.speedMove = 0.12f;
  player.cameraOffset = {0, 13, -12};
  player.swipeCamera = true;
  player.projectileTemplate = &playerShot;
  player.reward = &gem;
  buildPlayerRig(engine, registry, rigRoot, player, hud);

  // The skarm ball: pushed by the same stick, never turned, collecting power-ups.
  Object& ball = engine.createObject("SkarmBall");
  ball.transform().setPosition({8, 0, -12});
  auto& body = ball.addComponent<CharacterController>();
  body.radius = 0.8f;
  body.height = 1.6f;
  body.center = {0, 0.8f, 0};
  ball.addComponent<Animator>();
  ball.addComponent<LogicClientBot>().joystick = hud.joystick;
  Object& shell = engine.createObject("Shell", &ball);
  shell.transform().setLocalPosition({0, 0.8f, 0});
  shell.transform().setLocalScale({1.6f, 1.6f, 1.6f});
  auto& shellMesh = shell.addComponent<MeshRenderer>();
  shellMesh.shape = MeshShape::Sphere;
  shellMesh.color = kBall;
  Object& ballScore = engine.createObject("BallScore", &ball);
  ballScore.transform().setLocalPosition({0, 2.2f, 0});
  auto& ballText = ballScore.addComponent<TextMesh>();
  ballText.characterSize = 0.35f;
  ballText.color = kOrb;
  Image* ballIcon = nullptr;
  if (Object* iconObject = hud.canvas ? hud.canvas->findChild("BallIcon") : nullptr)
    ballIcon = iconObject->getComponent<Image>();
  auto& collector = ball.addComponent<Collector>();
  collector.ItemType = Types::PowerUp;
  collector.Icons = {Sprite{"gem", {80, 80}}, Sprite{"circle", {80, 80}}};
  collector.icon = ballIcon;
  collector.scoreText = &ballText;

  int n = 0;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) powerUpOrb(engine, {-15.0f + col * 10.0f, 0, -5.0f + row * 9.0f}, ++n);

  BotSetup bot;
  bot.stats = {650, 3, 5, 1, 3, 1.0f};
  bot.speed = 3.5f;
  bot.detectionDistance = 16;
  bot.roamCentre = {0, 0, 0};
  bot.roamRadius = 20;
  bot.looks = {u"pimi", u"quenna", u"nebb", u"tikk"};
  bot.projectileTemplate = &botShot;
  bot.reward = &gem;
  const Vec3 spots[] = {{-15, 0, 15}, {15, 0, 15}, {0, 0, 20}, {-20, 0, 0}, {20, 0, 0}};
  // The bots count on from the power-ups.
  buildBots(engine, spots, bot, n + 1);
}

}  // namespace skarm
