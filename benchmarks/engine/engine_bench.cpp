// The engine core: building and tearing down an arena's worth of copies (the 60x60 layout
// makes about 646 pieces), one frame of a busy scene, and looking components up by type. Each
// case reports mean, p99 and worst beside the machine's reference loop timed in the same run
// ("ref_us", and the figures as multiples of it), with a count that proves the work was done.
#include <benchmark/benchmark.h>

#include "benchmarks/support/frame_stats.h"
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
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Engine engine;
  engine.registerScene("Bench", [](Engine&) {});
  engine.loadSceneNow("Bench");
  Object& piece = pieceTemplate(engine);
  std::vector<Object*> parents;
  for (int i = 0; i < 8; ++i) parents.push_back(&engine.createObject("Row" + std::to_string(i)));
  std::vector<Object*> copies;
  copies.reserve(646);
  for (auto _ : state) {
    times.time([&] {
      for (int i = 0; i < 646; ++i) {
        const int row = i / 60, column = i % 60;
        copies.push_back(&engine.instantiate(piece, Vec3(float(column), 0, float(row)), Quat(1, 0, 0, 0),
                                             parents[i % parents.size()]));
      }
      for (Object* copy : copies) engine.destroy(*copy);
      copies.clear();
      engine.step();  // the destroys take effect at the end of the frame
    });
  }
  times.report(state, reference);
  state.counters["left_over"] = static_cast<double>(parents[0]->childCount());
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
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  for (auto _ : state) times.time([&] { engine.step(); });
  times.report(state, reference);
  long ticks = 0;
  for (Object* root : engine.roots()) ticks += root->getComponent<Counter>()->ticks;
  state.counters["updates/frame"] = static_cast<double>(ticks) / static_cast<double>(state.iterations() + 1);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Components)->Unit(benchmark::kMicrosecond);

// A lookup by type on an object of eight components, the one asked for last, as a contact
// handler asks for the other side's hit points: a pointer comparison per component, no names.
class Marker : public ComponentOf<Marker> {
 public:
  static constexpr const char* kTypeName = "Marker";
};

void BM_GetComponentAmongEight(benchmark::State& state) {
  Engine engine;
  Object& o = engine.createObject("Fighter");
  for (int i = 0; i < 7; ++i) o.addComponent<MeshRenderer>();
  o.addComponent<Marker>();
  const double reference = bench::referenceMicros();
  long found = 0;
  for (auto _ : state) {
    Marker* m = o.getComponent<Marker>();
    benchmark::DoNotOptimize(m);
    found += m != nullptr;
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.counters["ref_us"] = reference;
}
BENCHMARK(BM_GetComponentAmongEight);

}  // namespace
}  // namespace skarm

BENCHMARK_MAIN();
