// A chaser (chaser.h) that flees 20 units down near bot1, silently, and 20 up near bot2,
// writing that aim point to the console; it plays as AIZuda does.
#pragma once

#include "battle/chaser.h"

namespace skarm {

class AINilo : public ComponentOf<AINilo, Chaser> {
 public:
  static constexpr const char* kTypeName = "AINilo";
  static constexpr ChaserTable kTable{-20.0f, false, 20.0f, true};
  const ChaserTable& table() const override { return kTable; }
};

}  // namespace skarm
