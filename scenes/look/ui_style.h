// Shared sizes and colours of the interface, so every screen reads the same on a phone:
// canvas units of the 1920x1080 reference, where 30 is the smallest size still readable on
// a 5-inch screen.
#pragma once

#include "platform/engine/graphics.h"

namespace skarm::style {

inline constexpr int kTitleFont = 72;
inline constexpr int kHeadingFont = 56;
inline constexpr int kBodyFont = 44;
inline constexpr int kSmallFont = 34;
inline constexpr int kMinimumFont = 30;

inline constexpr Color kTextDark{0.10f, 0.11f, 0.16f, 1};
inline constexpr Color kTextLight{1, 1, 1, 1};
inline constexpr Color kTextGold{1.0f, 0.85f, 0.25f, 1};
inline constexpr Color kTextWarning{1.0f, 0.45f, 0.35f, 1};
inline constexpr Color kScreenBack{0.13f, 0.17f, 0.30f, 1};
inline constexpr Color kPanelTint{1, 1, 1, 1};  // panels carry their colour in the picture
inline constexpr Color kDimmer{0, 0, 0, 0.6f};  // behind modal panels

}  // namespace skarm::style
