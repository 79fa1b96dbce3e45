#include "platform/physics/trigger_trees.h"

#include "platform/physics/world_body.h"

namespace skarm {
namespace {

// How far a moved leaf's box is fattened, so small moves leave the tree alone. Wider than the
// broadphase's margin for solid bodies: a crowd's projectiles ride their walking fighters and
// would be put back every frame, and their layer's tree is seldom asked. A fatter leaf only
// adds candidates, which the exact test turns away, so what touches is the same.
constexpr btScalar kLeafMargin = 0.5f;

}  // namespace

int TriggerTrees::treeOf(int layer) { return LayerMatrix::named(layer) ? layer : kTrees - 1; }

void TriggerTrees::insert(Body& b, const btVector3& low, const btVector3& high) {
  if (b.leaf) remove(b);
  b.tree = treeOf(b.layer);
  b.leaf = trees_[b.tree].insert(btDbvtVolume::FromMM(low, high), &b);
  occupied_ |= uint64_t{1} << static_cast<unsigned>(b.tree);
}

void TriggerTrees::moveTo(Body& b, const btVector3& low, const btVector3& high) {
  if (!b.leaf) return;
  btDbvtVolume box = btDbvtVolume::FromMM(low, high);
  trees_[b.tree].update(b.leaf, box, kLeafMargin);
}

void TriggerTrees::remove(Body& b) {
  if (!b.leaf) return;
  btDbvt& tree = trees_[b.tree];
  tree.remove(b.leaf);
  if (tree.empty()) occupied_ &= ~(uint64_t{1} << static_cast<unsigned>(b.tree));
  b.leaf = nullptr;
  b.tree = -1;
}

void TriggerTrees::relayer(Body& b) {
  if (!b.leaf || treeOf(b.layer) == b.tree) return;
  const btDbvtVolume box = b.leaf->volume;
  remove(b);
  insert(b, box.Mins(), box.Maxs());
}

void TriggerTrees::query(uint32_t row, const btVector3& low, const btVector3& high, const Object* skip,
                         std::vector<Body*>& found) const {
  const btDbvtVolume box = btDbvtVolume::FromMM(low, high);
  for (uint64_t left = occupied_; left != 0; left &= left - 1) {
    const int i = __builtin_ctzll(left);
    if (i < kTrees - 1 && (row >> static_cast<unsigned>(i) & 1u) == 0) continue;
    stack_.clear();
    stack_.push_back(trees_[i].m_root);
    while (!stack_.empty()) {
      const btDbvtNode* n = stack_.back();
      stack_.pop_back();
      if (!Intersect(n->volume, box)) continue;
      if (n->isinternal()) {
        stack_.push_back(n->childs[0]);
        stack_.push_back(n->childs[1]);
        continue;
      }
      Body* b = static_cast<Body*>(n->data);
      if (b->object != skip && !b->removed) found.push_back(b);
    }
  }
}

size_t TriggerTrees::size() const {
  size_t n = 0;
  for (const btDbvt& tree : trees_) n += static_cast<size_t>(tree.m_leaves);
  return n;
}

void TriggerTrees::optimize() {
  for (uint64_t left = occupied_; left != 0; left &= left - 1) trees_[__builtin_ctzll(left)].optimizeIncremental(1);
}

}  // namespace skarm
