#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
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
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axis[i], b.axis[j]);
      absR[i][j] = std::abs(r[i][j]) + kEps;
    }
  glm::vec3 d = b.center - a.center;
  float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  for (int i = 0; i < 3; ++i) {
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
  std::size_t live = 0;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells;
  std::vector<std::uint32_t> stamp;  // per slot: the query that last looked at it
  std::uint32_t queryId = 0;
  std::int64_t refreshedFrame = -1;
  bool refreshedOnce = false;
  // Per contact source (by slot): the slots it overlapped at the last step, sorted.
  std::unordered_map<BoxCollider*, std::vector<BoxCollider*>> touching;

  static std::int64_t Key(int ix, int iz) {
    return (static_cast<std::int64_t>(ix) << 32) ^ static_cast<std::uint32_t>(iz);
  }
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
  impl_->cells.clear();
  impl_->touching.clear();
  impl_->live = 0;
  if (world().Service<PhysicsWorld>() == this) world().Provide<PhysicsWorld>(nullptr);
}

std::size_t PhysicsWorld::ColliderCount() const { return impl_->live; }

void PhysicsWorld::Register(BoxCollider& c) {
  c.physics_ = this;
  c.slot_ = static_cast<std::uint32_t>(impl_->colliders.size());
  impl_->colliders.push_back(&c);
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

void PhysicsWorld::RefreshGrid() {
  Impl& m = *impl_;
  auto& cs = m.colliders;
  if (m.live != cs.size()) {
    cs.erase(std::remove(cs.begin(), cs.end(), nullptr), cs.end());
    for (std::uint32_t i = 0; i < cs.size(); ++i) cs[i]->slot_ = i;
  }
  for (auto& [key, list] : m.cells) list.clear();
  m.stamp.assign(cs.size(), 0);
  m.queryId = 0;
  for (std::uint32_t i = 0; i < cs.size(); ++i) {
    BoxCollider& c = *cs[i];
    if (!c.Participates()) continue;
    WorldBox b = BoxOf(c);
    float rx = b.ReachX(), rz = b.ReachZ();
    int x0 = static_cast<int>(std::floor((b.center.x - rx) / cellSize_));
    int x1 = static_cast<int>(std::floor((b.center.x + rx) / cellSize_));
    int z0 = static_cast<int>(std::floor((b.center.z - rz) / cellSize_));
    int z1 = static_cast<int>(std::floor((b.center.z + rz) / cellSize_));
    for (int ix = x0; ix <= x1; ++ix)
      for (int iz = z0; iz <= z1; ++iz) m.cells[Impl::Key(ix, iz)].push_back(i);
  }
  m.refreshedFrame = world().FrameCount();
  m.refreshedOnce = true;
}

std::vector<BoxCollider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                                      bool includeTriggers) {
  Impl& m = *impl_;
  if (m.refreshedFrame != world().FrameCount()) RefreshGrid();
  if (++m.queryId == 0) {
    std::fill(m.stamp.begin(), m.stamp.end(), 0);
    m.queryId = 1;
  }
  std::vector<std::uint32_t> found;
  float reach = std::max(radius, 0.0f) + cellSize_;
  int x0 = static_cast<int>(std::floor((center.x - reach) / cellSize_));
  int x1 = static_cast<int>(std::floor((center.x + reach) / cellSize_));
  int z0 = static_cast<int>(std::floor((center.z - reach) / cellSize_));
  int z1 = static_cast<int>(std::floor((center.z + reach) / cellSize_));
  for (int ix = x0; ix <= x1; ++ix)
    for (int iz = z0; iz <= z1; ++iz) {
      auto it = m.cells.find(Impl::Key(ix, iz));
      if (it == m.cells.end()) continue;
      for (std::uint32_t slot : it->second) {
        if (m.stamp[slot] == m.queryId) continue;
        m.stamp[slot] = m.queryId;
        BoxCollider* c = m.colliders[slot];
        if (!c || !c->Participates() || !InMask(layerMask, c->Layer())) continue;
        if (!includeTriggers && c->isTrigger) continue;
        if (SphereMeetsBox(center, radius, BoxOf(*c))) found.push_back(slot);
      }
    }
  std::sort(found.begin(), found.end());
  std::vector<BoxCollider*> out;
  out.reserve(found.size());
  for (std::uint32_t slot : found) out.push_back(m.colliders[slot]);
  return out;
}

void PhysicsWorld::Step() {
  RefreshGrid();
  Impl& m = *impl_;
  // Sources first collected, so that colliders created by contact calls wait for the next step.
  std::vector<BoxCollider*> sources;
  for (BoxCollider* c : m.colliders)
    if (c && c->contactSource) sources.push_back(c);
  for (auto it = m.touching.begin(); it != m.touching.end();)
    it = it->first->Participates() ? std::next(it) : m.touching.erase(it);

  for (BoxCollider* source : sources) {
    if (source->physics_ != this || !source->Participates()) continue;
    WorldBox sb = BoxOf(*source);
    float rx = sb.ReachX(), rz = sb.ReachZ();
    // Candidates from the grid: every collider sharing a cell with the source's footprint.
    std::vector<std::uint32_t> cand;
    int x0 = static_cast<int>(std::floor((sb.center.x - rx) / cellSize_));
    int x1 = static_cast<int>(std::floor((sb.center.x + rx) / cellSize_));
    int z0 = static_cast<int>(std::floor((sb.center.z - rz) / cellSize_));
    int z1 = static_cast<int>(std::floor((sb.center.z + rz) / cellSize_));
    for (int ix = x0; ix <= x1; ++ix)
      for (int iz = z0; iz <= z1; ++iz) {
        auto cell = m.cells.find(Impl::Key(ix, iz));
        if (cell != m.cells.end()) cand.insert(cand.end(), cell->second.begin(), cell->second.end());
      }
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());

    std::vector<BoxCollider*> now;
    for (std::uint32_t slot : cand) {
      BoxCollider* other = m.colliders[slot];
      if (!other || other == source || &other->node() == &source->node()) continue;
      if (!other->Participates() || !InMask(source->contactMask, other->Layer())) continue;
      if (BoxesMeet(sb, BoxOf(*other))) now.push_back(other);
    }
    std::vector<BoxCollider*> before = std::move(m.touching[source]);
    m.touching[source] = now;
    for (BoxCollider* other : now) {
      if (std::find(before.begin(), before.end(), other) != before.end()) continue;
      // A pair of two sources is reported once, by the one created first.
      if (other->contactSource && other->slot_ < source->slot_ && InMask(other->contactMask, source->Layer()))
        continue;
      if (other->physics_ != this || source->physics_ != this) continue;  // gone in an earlier call
      Node& a = source->node();
      Node& b = other->node();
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
