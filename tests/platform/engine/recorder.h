// A component that writes down the calls it gets, for the engine tests.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"

namespace skarm::test {

// One log per process, shared by each file that includes this header. It grows until a test clears
// it.
inline std::vector<std::string>& callLog() {
  static std::vector<std::string> log;
  return log;
}

class Recorder : public ComponentOf<Recorder> {
 public:
  static constexpr const char* kTypeName = "Recorder";
  std::string label;
  int order = 0;
  Ref<Object> target;
  int updates = 0;
  int executionOrder() const override { return order; }
  void awake() override { callLog().push_back(label + ".awake"); }
  void start() override { callLog().push_back(label + ".start"); }
  void update() override {
    ++updates;
    callLog().push_back(label + ".update");
  }
  void lateUpdate() override { callLog().push_back(label + ".late"); }
  void onDestroy() override { callLog().push_back(label + ".destroy"); }
  // Shows the reference to the visitor, so that instantiate can redirect a target inside the
  // template to its counterpart in the copy. Without it the copy's target could not be remapped.
  void visitFields(FieldVisitor& v) override { v.field("target", target); }
};

}  // namespace skarm::test
