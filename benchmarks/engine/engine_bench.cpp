// The engine core: building and tearing down an arena's worth of copies (the 60x60 layout
// makes about 646 pieces), and one frame of a busy scene.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"

namespace skarm {
namespace {

class Counter : public ComponentOf<Counter> {
 public:
  static constexpr const char* kTypeName = "Counter";
  void update() override { ++ticks; }
  long ticks = 0;
};

// A piece of scenery as the arena builds them: a root with a mesh and a child with another.
Object& pieceTemplate(Engine& engine) {
  Object& piece = engine.createTemplate("Wall");
  piece.addComponent<MeshRenderer>();
  Object& top = engine.createObject("Top", &piece);
  top.addComponent<MeshRenderer>().shape = MeshShape::Cylinder;
  top.transform().setLocalPosition({0, 1, 0});
  return piece;
}

void BM_InstantiateAndDestroy646UnderParents(benchmark::State& state) {
  Engine engine;
  engine.registerScene("Bench", [](Engine&) {});
  engine.loadSceneNow("Bench");
  Object& piece = pieceTemplate(engine);
  std::vector<Object*> parents;
  for (int i = 0; i < 8; ++i) parents.push_back(&engine.createObject("Row" + std::to_string(i)));
  std::vector<Object*> copies;
  copies.reserve(646);
  for (auto _ : state) {
    for (int i = 0; i < 646; ++i) {
      const int row = i / 60, column = i % 60;
      copies.push_back(&engine.instantiate(piece, Vec3(float(column), 0, float(row)), Quat(1, 0, 0, 0),
                                           parents[i % parents.size()]));
    }
    for (Object* copy : copies) engine.destroy(*copy);
    copies.clear();
    engine.step();  // the destroys take effect at the end of the frame
  }
  state.SetItemsProcessed(state.iterations() * 646);
}
BENCHMARK(BM_InstantiateAndDestroy646UnderParents)->Unit(benchmark::kMicrosecond);

void BM_FrameOf1000Components(benchmark::State& state) {
  Engine engine;
  engine.registerScene("Bench", [](Engine& e) {
    for (int i = 0; i < 1000; ++i) e.createObject("Thing" + std::to_string(i)).addComponent<Counter>();
  });
  engine.loadSceneNow("Bench");
  engine.step();  // starts run once
  for (auto _ : state) engine.step();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Components)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skarm

BENCHMARK_MAIN();
