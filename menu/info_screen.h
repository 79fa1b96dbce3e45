// The about screen's live lines: the game's version and the server this copy talks to.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace skarm {

class Text;

class InfoScreen : public ComponentOf<InfoScreen> {
 public:
  static constexpr const char* kTypeName = "InfoScreen";

  Ref<Text> versionText, serverText;

  void visitFields(FieldVisitor& v) override;
  void start() override;
};

}  // namespace skarm
