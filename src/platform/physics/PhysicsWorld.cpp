#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

namespace {

// A collider's box in the world: centre, half extents along its own axes, and those axes.
struct WorldBox {
  glm::vec3 center{0.0f};
  glm::vec3 half{0.0f};
  std::array<glm::vec3, 3> axis{glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)};

  // Half extent of the box's shadow on the world x and z axes.
  float ReachX() const {
    return std::abs(axis[0].x) * half.x + std::abs(axis[1].x) * half.y + std::abs(axis[2].x) * half.z;
  }
  float ReachZ() const {
    return std::abs(axis[0].z) * half.x + std::abs(axis[1].z) * half.y + std::abs(axis[2].z) * half.z;
  }
};

WorldBox BoxOf(const BoxCollider& c) {
  glm::mat4 m = c.node().WorldMatrix();
  WorldBox b;
  b.center = glm::vec3(m * glm::vec4(c.center, 1.0f));
  for (int i = 0; i < 3; ++i) {
    glm::vec3 axis(m[i]);
    float length = glm::length(axis);
    b.axis[i] = length > 0.0f ? axis / length : glm::vec3(i == 0, i == 1, i == 2);
    b.half[i] = std::abs(c.size[i]) * length * 0.5f;
  }
  return b;
}

// The cells a box's shadow on the ground covers, inclusive; two colliders share a grid cell
// exactly when their ranges meet.
struct CellRange {
  bool inGrid = false;
  int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  bool Meets(const CellRange& o) const {
    return inGrid && o.inGrid && x0 <= o.x1 && o.x0 <= x1 && z0 <= o.z1 && o.z0 <= z1;
  }
  bool operator==(const CellRange&) const = default;
};

CellRange RangeOf(const glm::vec3& center, float rx, float rz, float cell) {
  return {true, static_cast<int>(std::floor((center.x - rx) / cell)), static_cast<int>(std::floor((center.x + rx) / cell)),
          static_cast<int>(std::floor((center.z - rz) / cell)), static_cast<int>(std::floor((center.z + rz) / cell))};
}

// A collider's box as last worked out, with what it was worked out from: the collider's
// centre and size and the local transform of its node and of each parent. Most colliders of
// a battle stand still most steps; the same inputs give the same box, so theirs is reused,
// and so are the grid cells it covers.
struct BoxMemo {
  // Deeper nodes are worked out every time. An arrow hangs five deep (under its shooter's
  // hand): its box is asked for twice a step, by the refresh and as a source.
  static constexpr int kDepth = 5;
  // The bytes of the collider's centre and size and of each node's position, rotation and
  // scale: the same bits give the same box.
  struct Inputs {
    unsigned char position[sizeof(glm::vec3)], rotation[sizeof(glm::quat)], scale[sizeof(glm::vec3)];
  };
  static_assert(sizeof(Inputs) == 2 * sizeof(glm::vec3) + sizeof(glm::quat));
  int depth = -1;  // nodes held; -1: none
  bool hasRange = false;  // range holds the cells of box
  CellRange range;
  WorldBox box;
  unsigned char center[sizeof(glm::vec3)]{}, size[sizeof(glm::vec3)]{};
  std::array<Inputs, kDepth> nodes{};
};

// Whether the value has the bytes held; the held bytes become its. Bytes, not values: a -0
// for a 0 or a NaN is a change too.
template <std::size_t N, class T>
bool Same(unsigned char (&held)[N], const T& now) {
  static_assert(sizeof(T) == N);
  if (std::memcmp(held, &now, N) == 0) return true;
  std::memcpy(held, &now, N);
  return false;
}

// Whether the node's position, rotation and scale have the bytes held, as Same does for each.
// A node keeps the three one after the other, so where that holds (the compiler knows, and
// keeps one branch) their 40 bytes are compared as one block: the refresh asks this of every
// node above every unit at every step.
bool SameTransform(BoxMemo::Inputs& held, const Node& n) {
  const auto* now = reinterpret_cast<const unsigned char*>(&n.position);
  if (reinterpret_cast<const unsigned char*>(&n.rotation) != now + sizeof(glm::vec3) ||
      reinterpret_cast<const unsigned char*>(&n.scale) != now + sizeof(glm::vec3) + sizeof(glm::quat)) {
    bool same = Same(held.position, n.position);
    same = Same(held.rotation, n.rotation) & same;
    return Same(held.scale, n.scale) & same;
  }
  auto* block = reinterpret_cast<unsigned char*>(&held);
  if (std::memcmp(block, now, sizeof held) == 0) return true;
  std::memcpy(block, now, sizeof held);
  return false;
}

// The box, reused when nothing it is made from changed since the memo was written.
const WorldBox& MemoBoxOf(const BoxCollider& c, BoxMemo& memo) {
  bool same = memo.depth >= 0;
  same = Same(memo.center, c.center) & same;
  same = Same(memo.size, c.size) & same;
  int depth = 0;
  for (const Node* n = &c.node(); n; n = n->parent()) {
    if (depth == BoxMemo::kDepth) {
      memo.depth = -1;
      memo.hasRange = false;
      return memo.box = BoxOf(c);
    }
    BoxMemo::Inputs& held = memo.nodes[static_cast<std::size_t>(depth++)];
    same = SameTransform(held, *n) & same;
  }
  if (same && depth == memo.depth) return memo.box;
  memo.depth = depth;
  memo.hasRange = false;
  return memo.box = BoxOf(c);
}

// The cells the box of the memo covers.
const CellRange& MemoRangeOf(BoxMemo& memo, float cell) {
  if (!memo.hasRange) {
    memo.range = RangeOf(memo.box.center, memo.box.ReachX(), memo.box.ReachZ(), cell);
    memo.hasRange = true;
  }
  return memo.range;
}

bool SphereMeetsBox(const glm::vec3& center, float radius, const WorldBox& b) {
  glm::vec3 d = center - b.center;
  float dist2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float along = glm::dot(d, b.axis[i]);
    float outside = std::abs(along) - b.half[i];
    if (outside > 0.0f) dist2 += outside * outside;
  }
  return dist2 <= radius * radius;
}

// Separating-axis test of two oriented boxes (touching counts as meeting).
bool BoxesMeet(const WorldBox& a, const WorldBox& b) {
  constexpr float kEps = 1e-6f;
  float r[3][3], absR[3][3];
  glm::vec3 d = b.center - a.center;
  float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  // Most pairs part on one of the first axes: each row of the rotation is worked out only
  // when its axis is tried.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axis[i], b.axis[j]);
      absR[i][j] = std::abs(r[i][j]) + kEps;
    }
    float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
    if (std::abs(t[i]) > a.half[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
    float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(tj) > ra + b.half[j]) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
      float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
      float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::abs(tl) > ra + rb) return false;
    }
  return true;
}

bool InMask(std::uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask >> layer) & 1u; }

void CallContact(Node& node, Node& other) {
  // Calls may destroy either node; each component is re-checked before its call.
  const auto& comps = node.components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component& c = *comps[i];
    if (c.Alive() && c.Created()) c.OnContact(other);
    if (node.Destroyed()) return;
  }
}

}  // namespace

struct PhysicsWorld::Impl {
  // Creation order; nullptr where a collider went (compacted at the next grid refresh).
  std::vector<BoxCollider*> colliders;
  std::vector<BoxMemo> memos;  // per slot, beside colliders
  std::size_t live = 0;
  // Per slot, as of the last refresh: the cells the collider covers (none when it took no part).
  std::vector<CellRange> ranges;
  std::vector<CellRange> filled;  // the ranges the grid was last filled from, up to the last in it
  // The grid over the cells any collider covers, as one array: the slots of cell c are
  // cellSlots[cellStart[c] .. cellStart[c + 1]), in slot order. Refilled by counting at each
  // refresh, which is cheaper than a hash of cells; empty when the colliders spread too far
  // for an array (then candidates come from a walk over every slot).
  CellRange bounds;
  std::vector<std::uint32_t> cellStart, cellSlots, at;
  // The layers whose colliders the grid was last refreshed with; the others are in no cell.
  std::uint32_t gridLayers = kAllLayers;
  std::vector<std::uint32_t> candidates;  // the last Candidates() answer
  // The step's lists, kept to spare allocations: the sources, and for one source what it
  // meets now and what it met before (calls never start another step).
  std::vector<BoxCollider*> sources, now, before;

  int CellIndex(int ix, int iz) const { return (iz - bounds.z0) * (bounds.x1 - bounds.x0 + 1) + (ix - bounds.x0); }

  void FillGrid() {
    static constexpr std::int64_t kMaxCells = 1 << 16;
    bounds = CellRange{};
    for (const CellRange& r : ranges) {
      if (!r.inGrid) continue;
      if (!bounds.inGrid) {
        bounds = r;
        continue;
      }
      bounds.x0 = std::min(bounds.x0, r.x0);
      bounds.x1 = std::max(bounds.x1, r.x1);
      bounds.z0 = std::min(bounds.z0, r.z0);
      bounds.z1 = std::max(bounds.z1, r.z1);
    }
    cellStart.clear();
    cellSlots.clear();
    if (!bounds.inGrid) return;
    const std::int64_t w = static_cast<std::int64_t>(bounds.x1) - bounds.x0 + 1;
    const std::int64_t h = static_cast<std::int64_t>(bounds.z1) - bounds.z0 + 1;
    if (w * h > kMaxCells) {
      bounds.inGrid = false;
      return;
    }
    cellStart.assign(static_cast<std::size_t>(w * h) + 1, 0);
    for (const CellRange& r : ranges)
      if (r.inGrid)
        for (int iz = r.z0; iz <= r.z1; ++iz)
          for (int ix = r.x0; ix <= r.x1; ++ix) ++cellStart[static_cast<std::size_t>(CellIndex(ix, iz)) + 1];
    for (std::size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    cellSlots.resize(cellStart.back());
    at.assign(cellStart.begin(), cellStart.end() - 1);
    for (std::uint32_t slot = 0; slot < ranges.size(); ++slot) {
      const CellRange& r = ranges[slot];
      if (r.inGrid)
        for (int iz = r.z0; iz <= r.z1; ++iz)
          for (int ix = r.x0; ix <= r.x1; ++ix) cellSlots[at[static_cast<std::size_t>(CellIndex(ix, iz))]++] = slot;
    }
  }

  // The slots sharing a cell with the range, in slot order, each once.
  const std::vector<std::uint32_t>& Candidates(const CellRange& range) {
    candidates.clear();
    if (!bounds.inGrid) {  // too spread out for the array, or nothing in the grid
      for (std::uint32_t slot = 0; slot < ranges.size(); ++slot)
        if (range.Meets(ranges[slot])) candidates.push_back(slot);
      return candidates;
    }
    if (!range.Meets(bounds)) return candidates;
    const int x0 = std::max(range.x0, bounds.x0), x1 = std::min(range.x1, bounds.x1);
    const int z0 = std::max(range.z0, bounds.z0), z1 = std::min(range.z1, bounds.z1);
    for (int iz = z0; iz <= z1; ++iz)
      for (int ix = x0; ix <= x1; ++ix) {
        const auto c = static_cast<std::size_t>(CellIndex(ix, iz));
        candidates.insert(candidates.end(), cellSlots.begin() + cellStart[c], cellSlots.begin() + cellStart[c + 1]);
      }
    // A cell holds its slots in order, each once: an arrow's range mostly meets one cell.
    if (x0 == x1 && z0 == z1) return candidates;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
  }
  std::int64_t refreshedFrame = -1;
  // Per contact source (by slot): the slots it overlapped at the last step, sorted.
  std::unordered_map<BoxCollider*, std::vector<BoxCollider*>> touching;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Install(World& world, float cellSize) {
  Node& node = world.CreateRoot("PhysicsWorld");
  auto& physics = node.Add<PhysicsWorld>();
  physics.cellSize_ = cellSize > 0.0f ? cellSize : 2.0f;
  world.Provide<PhysicsWorld>(&physics);
  // The service is looked up each step: it is gone once its node is, even mid-scene.
  world.AddSceneSystem(SystemOrder::Physics, [&world](float dt) {
    if (auto* s = world.Service<PhysicsWorld>()) s->Step();
  });
  return physics;
}

void PhysicsWorld::OnDestroy() {
  for (BoxCollider* c : impl_->colliders)
    if (c) c->physics_ = nullptr;
  impl_->colliders.clear();
  impl_->memos.clear();
  impl_->ranges.clear();
  impl_->filled.clear();
  impl_->touching.clear();
  impl_->live = 0;
  if (world().Service<PhysicsWorld>() == this) world().Provide<PhysicsWorld>(nullptr);
}

std::size_t PhysicsWorld::ColliderCount() const { return impl_->live; }

void PhysicsWorld::Register(BoxCollider& c) {
  c.physics_ = this;
  c.slot_ = static_cast<std::uint32_t>(impl_->colliders.size());
  impl_->colliders.push_back(&c);
  impl_->memos.emplace_back();
  ++impl_->live;
  impl_->refreshedFrame = -1;  // a new collider is in no cell yet
}

void PhysicsWorld::Unregister(BoxCollider& c) {
  if (c.slot_ < impl_->colliders.size() && impl_->colliders[c.slot_] == &c) {
    impl_->colliders[c.slot_] = nullptr;
    --impl_->live;
  }
  impl_->touching.erase(&c);
  for (auto& [source, list] : impl_->touching) list.erase(std::remove(list.begin(), list.end(), &c), list.end());
  c.physics_ = nullptr;
}

void PhysicsWorld::RefreshGrid(std::uint32_t layers) {
  Impl& m = *impl_;
  auto& cs = m.colliders;
  if (m.live != cs.size()) {
    // Arrows come and go behind the units: the slots before the first hole stay where they
    // are, and their memos (some hundred bytes each) are not copied onto themselves.
    std::size_t out = 0;
    for (std::size_t i = 0; i < cs.size(); ++i) {
      if (!cs[i]) continue;
      if (out != i) {
        cs[out] = cs[i];
        m.memos[out] = m.memos[i];
        cs[out]->slot_ = static_cast<std::uint32_t>(out);
      }
      ++out;
    }
    cs.resize(out);
    m.memos.resize(out);
  }
  m.ranges.assign(cs.size(), CellRange{});
  std::size_t used = 0;  // slots up to the last one in the grid
  for (std::uint32_t i = 0; i < cs.size(); ++i) {
    BoxCollider& c = *cs[i];
    if (!InMask(layers, c.Layer()) || !c.Participates()) continue;
    MemoBoxOf(c, m.memos[i]);
    m.ranges[i] = MemoRangeOf(m.memos[i], cellSize_);
    used = i + 1;
  }
  // Most steps nothing crosses into another cell: the same ranges fill the same grid. Slots
  // after the last one in it (arrows come and go there) change nothing of it.
  if (!std::equal(m.ranges.begin(), m.ranges.begin() + static_cast<std::ptrdiff_t>(used), m.filled.begin(),
                  m.filled.end())) {
    m.FillGrid();
    m.filled.assign(m.ranges.begin(), m.ranges.begin() + static_cast<std::ptrdiff_t>(used));
  }
  m.gridLayers = layers;
  m.refreshedFrame = world().FrameCount();
}

std::vector<BoxCollider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                                      bool includeTriggers) {
  Impl& m = *impl_;
  if (m.refreshedFrame != world().FrameCount() || (layerMask & ~m.gridLayers) != 0) RefreshGrid(kAllLayers);
  // Widened by a cell: a collider that moved less than that since the refresh is still met.
  const float reach = std::max(radius, 0.0f) + cellSize_;
  const CellRange range = RangeOf(center, reach, reach, cellSize_);
  std::vector<BoxCollider*> out;
  for (std::uint32_t slot : m.Candidates(range)) {
    BoxCollider* c = m.colliders[slot];
    if (!c || !c->Participates() || !InMask(layerMask, c->Layer())) continue;
    if (!includeTriggers && c->isTrigger) continue;
    // Re-read exactly: it may have moved since the refresh.
    if (SphereMeetsBox(center, radius, MemoBoxOf(*c, m.memos[slot]))) out.push_back(c);
  }
  return out;
}

void PhysicsWorld::Step() {
  Impl& m = *impl_;
  // Sources first collected, so that colliders created by contact calls wait for the next step.
  std::vector<BoxCollider*>& sources = m.sources;
  sources.clear();
  std::uint32_t touchable = 0;  // the layers any source reacts to
  for (BoxCollider* c : m.colliders)
    if (c && c->contactSource) {
      sources.push_back(c);
      touchable |= c->contactMask;
    }
  for (auto it = m.touching.begin(); it != m.touching.end();)
    it = it->first->Participates() ? std::next(it) : m.touching.erase(it);
  // Without a source there is nothing to report; a query refreshes the grid itself.
  if (sources.empty()) return;
  // Only what a source can touch needs a cell; a source off those layers (an arrow) has its
  // own box worked out when its turn comes, as the refresh would have found it.
  RefreshGrid(touchable);

  // Until the first contact call every box is as the refresh found it; calls may move
  // anything, so from then on each box is checked against its inputs again.
  bool called = false;
  // A source off the grid's layers is an arrow, which flies on every step: its inputs would
  // differ from the memo's every time, so the box is worked out without comparing them.
  auto memoOf = [&](const BoxCollider& c) -> BoxMemo& {
    BoxMemo& memo = m.memos[c.slot_];
    if (!InMask(m.gridLayers, c.Layer())) {
      memo.depth = -1;
      memo.hasRange = false;
      memo.box = BoxOf(c);
    } else if (called) {
      MemoBoxOf(c, memo);
    }
    return memo;
  };
  for (BoxCollider* source : sources) {
    if (source->physics_ != this || !source->Participates()) continue;
    BoxMemo& sourceMemo = memoOf(*source);
    const WorldBox sb = sourceMemo.box;
    // Candidates: every collider sharing a grid cell with the source's footprint.
    const CellRange range = MemoRangeOf(sourceMemo, cellSize_);
    m.now.clear();
    for (std::uint32_t slot : m.Candidates(range)) {
      BoxCollider* other = m.colliders[slot];
      if (!other || other == source || &other->node() == &source->node()) continue;
      if (!other->Participates() || !InMask(source->contactMask, other->Layer())) continue;
      if (BoxesMeet(sb, memoOf(*other).box)) m.now.push_back(other);
    }
    // What the source touched before: only new contacts are reported.
    std::vector<BoxCollider*>& held = m.touching[source];
    if (held.empty() && m.now.empty()) continue;
    m.before.swap(held);
    held.assign(m.now.begin(), m.now.end());
    for (BoxCollider* other : m.now) {
      if (std::find(m.before.begin(), m.before.end(), other) != m.before.end()) continue;
      // A pair of two sources is reported once, by the one created first.
      if (other->contactSource && other->slot_ < source->slot_ && InMask(other->contactMask, source->Layer()))
        continue;
      if (other->physics_ != this || source->physics_ != this) continue;  // gone in an earlier call
      Node& a = source->node();
      Node& b = other->node();
      called = true;
      CallContact(a, b);
      if (!b.Destroyed()) CallContact(b, a);
      if (source->physics_ != this || !source->Participates()) break;
    }
  }
}

// --- BoxCollider ---------------------------------------------------------------------------

int BoxCollider::Layer() const { return node().layer; }

bool BoxCollider::Participates() const {
  return enabled && physics_ && Alive() && node().ActiveInHierarchy() && !node().Destroyed();
}

void BoxCollider::Reflect(Fields& f) { f("enabled", enabled)("isTrigger", isTrigger)("contactSource", contactSource); }

void BoxCollider::OnCreate() {
  if (auto* physics = world().Service<PhysicsWorld>()) physics->Register(*this);
}

void BoxCollider::OnDestroy() {
  if (physics_) physics_->Unregister(*this);
}
