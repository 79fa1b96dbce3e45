// Every picture of the game by sprite name: profile icons, mode pictures, coins, gems, boxes,
// buttons, panels and hit-point bars, all painted by code. Scene builders take their sprites
// from here; the renderer asks here for the pixels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/graphics.h"
#include "scenes/look/picture_painter.h"

namespace skarm {

namespace sprites {
inline constexpr std::string_view Coin = "coin";
inline constexpr std::string_view Gem = "gem";
inline constexpr std::string_view Trophy = "trophy";
inline constexpr std::string_view GemHeap = "reward/gems";
inline constexpr std::string_view CoinStack = "reward/coins";
inline constexpr std::string_view Halo = "reveal/halo";
inline constexpr std::string_view FreeBox = "box/free";
inline constexpr std::string_view BigBox = "box/big";
inline constexpr std::string_view ButtonGreen = "button/green";
inline constexpr std::string_view ButtonBlue = "button/blue";
inline constexpr std::string_view ButtonRed = "button/red";
inline constexpr std::string_view ButtonYellow = "button/yellow";
inline constexpr std::string_view ButtonGrey = "button/grey";
inline constexpr std::string_view Panel = "panel";
inline constexpr std::string_view PanelLight = "panel/light";
inline constexpr std::string_view HpBarBack = "hpbar/back";
inline constexpr std::string_view HpBarFill = "hpbar/fill";
inline constexpr std::string_view JoystickBase = "joystick/base";
inline constexpr std::string_view JoystickKnob = "joystick/knob";
inline constexpr std::string_view Circle = "circle";
inline constexpr std::string_view Background = "background";
}  // namespace sprites

// A sprite of the look library with its native size; an unknown name gives a sprite the
// renderer draws as a plain rectangle.
Sprite lookSprite(std::string_view name);
// The picture of a profile icon value ("Varla", "IconQuenna", ... as the roster lists them).
Sprite iconSprite(std::u16string_view iconValue);
// The picture of a game mode ("Crystor", "Lastfall", "SkarmBallBeach", "Lastfall2").
Sprite modeSprite(std::u16string_view modeName);

// Paints the picture called `name`. False, and nothing painted, for an unknown name.
bool paintSprite(std::string_view name, SpritePicture& out);
// The look library as the renderer's picture source (paintSprite); lives for the program.
const PictureSource& lookPictures();
// Every name paintSprite knows.
std::vector<std::string> spriteNames();

}  // namespace skarm
