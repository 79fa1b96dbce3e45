#include "battle/bot_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/bot.h"

namespace skarm {

namespace {

// More cells than this a side and a far-off straggler would make the grid mostly empty
// cells; the cells grow instead.
constexpr int kMaxCellsASide = 128;

bool finiteOnTheGround(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.z); }

// A cell's column or row for a coordinate, clamped to the grid: what lies beyond an edge
// belongs to the edge's cells, and the clamp keeps every range of coordinates in its range of
// cells, so a search still finds it. A coordinate that is not a number goes to the first.
int cellOf(float v, float origin, float cell, int count) {
  const float t = (v - origin) / cell;
  if (!(t > 0)) return 0;
  if (t >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<int>(t);
}

}  // namespace

BotGrid& BotGrid::of(Engine& engine) {
  if (BotGrid* grid = engine.system<BotGrid>()) return *grid;
  auto grid = std::make_unique<BotGrid>();
  BotGrid& made = *grid;
  engine.addSystem(std::move(grid));
  return made;
}

int BotGrid::cellX(float x) const { return cellOf(x, originX_, cell_, columns_); }
int BotGrid::cellZ(float z) const { return cellOf(z, originZ_, cell_, rows_); }

void BotGrid::refresh(Engine& engine) {
  if (built_ && frame_ == engine.frameCount() && activity_ == engine.activityChanges() && tags_ == engine.tagChanges())
    return;
  rebuild(engine);
}

void BotGrid::rebuild(Engine& engine) {
  built_ = true;
  ++generation_;
  frame_ = engine.frameCount();
  activity_ = engine.activityChanges();
  tags_ = engine.tagChanges();
  entries_.clear();
  loose_.clear();
  const std::vector<Object*>& tagged = engine.taggedObjects("Bot");
  float lowX = 0, lowZ = 0, highX = 0, highZ = 0, reach = 0;
  for (size_t i = 0; i < tagged.size(); ++i) {
    Object* o = tagged[i];
    if (!o->activeInHierarchy()) continue;
    const Entry e{o, static_cast<int>(i), 0};
    // Placed by a Bot of its own, and by one only, which tells the grid where it went.
    Bot* bot = nullptr;
    int bots = 0;
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<Bot*>(c.get())) {
        bot = b;
        ++bots;
      }
    const Vec3 p = o->transform().position();
    if (bots != 1 || o->parent() || !finiteOnTheGround(p)) {
      loose_.push_back(e);
      continue;
    }
    if (entries_.empty()) {
      lowX = highX = p.x;
      lowZ = highZ = p.z;
    }
    lowX = std::min(lowX, p.x);
    highX = std::max(highX, p.x);
    lowZ = std::min(lowZ, p.z);
    highZ = std::max(highZ, p.z);
    if (std::isfinite(bot->detectionDistance)) reach = std::max(reach, bot->detectionDistance);
    bot->gridGeneration_ = generation_;
    bot->gridEntry_ = static_cast<uint32_t>(entries_.size());
    entries_.push_back(e);
  }
  // Cells of half the detection distance: a search looks at four to nine of them (bounds that
  // shrink to the current target's distance look at fewer).
  cell_ = std::max({reach * 0.5f, 0.5f, (highX - lowX) / (kMaxCellsASide - 1), (highZ - lowZ) / (kMaxCellsASide - 1)});
  originX_ = lowX;
  originZ_ = lowZ;
  columns_ = std::min(kMaxCellsASide, static_cast<int>((highX - lowX) / cell_) + 1);
  rows_ = std::min(kMaxCellsASide, static_cast<int>((highZ - lowZ) / cell_) + 1);
  const size_t count = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  if (cells_.size() < count) cells_.resize(count);
  for (size_t c = 0; c < count; ++c) cells_[c].clear();
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Vec3 p = entries_[i].object->transform().position();
    const uint32_t c = static_cast<uint32_t>(cellZ(p.z) * columns_ + cellX(p.x));
    entries_[i].cell = c;
    cells_[c].push_back(i);
  }
}

void BotGrid::removeFromCell(uint32_t entry) {
  std::vector<uint32_t>& cell = cells_[entries_[entry].cell];
  auto it = std::find(cell.begin(), cell.end(), entry);
  if (it != cell.end()) {
    *it = cell.back();
    cell.pop_back();
  }
}

void BotGrid::moved(const Bot& bot, Vec3 position) {
  if (!built_ || bot.gridGeneration_ != generation_ || bot.gridEntry_ >= entries_.size()) return;
  if (!finiteOnTheGround(position)) {
    built_ = false;  // the next search puts it in the plain list
    return;
  }
  const uint32_t c = static_cast<uint32_t>(cellZ(position.z) * columns_ + cellX(position.x));
  Entry& e = entries_[bot.gridEntry_];
  if (c == e.cell) return;
  removeFromCell(bot.gridEntry_);
  e.cell = c;
  cells_[c].push_back(bot.gridEntry_);
}

}  // namespace skarm
