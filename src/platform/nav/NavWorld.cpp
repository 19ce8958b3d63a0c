#include "platform/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/Separation.h"

namespace {

constexpr float kCellHeight = 0.2f;
constexpr float kWalkableClimb = 0.4f;
constexpr int kMaxLayersPerTile = 4;
constexpr unsigned short kWalkFlag = 1;
// A node moved further than this by the game (not by the crowd) puts its agent there.
constexpr float kMovedByHand = 0.01f;
// An obstacle whose node moved further than this is cut in again where it is now.
constexpr float kObstacleMoved = 0.05f;
// How often the leftover overlaps of a step are pushed apart.
constexpr int kSeparationIterations = 3;
// Arrival tolerance when the stopping distance is 0.
constexpr float kArriveTolerance = 0.05f;
// Builds kept per tile for taking again; past this the one unused longest goes. A build is
// about 4 kB, so the arena of a battle keeps at most about 15 MB.
constexpr std::size_t kBuildsKeptPerTile = 64;

// The floor is copied into tile cache layers as they are: the cache needs a compressor, and
// the arena's layers are small enough to keep whole.
//
// Once the arena stands, the cache only keeps the obstacles and decides which tiles to
// rebuild, in its order; the nav world builds them itself (so that it can take a build made
// before). While `deferring`, asking for a tile's layer notes the tile and the cuts the cache
// would mark on it, and refuses, so that the cache leaves the mesh alone.
struct PassThroughCompressor : dtTileCacheCompressor {
  struct Asked {
    int layer = -1;  // into the arena's layers, -1 when none was asked for
    std::vector<dtObstacleCylinder> cuts;
  };
  bool deferring = false;
  const dtTileCache* cache = nullptr;
  const std::vector<std::vector<unsigned char>>* layers = nullptr;
  Asked asked;

  int maxCompressedSize(const int bufferSize) override { return bufferSize; }
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxCompressedSize, int* compressedSize) override {
    if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
  }
  dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                      const int maxBufferSize, int* bufferSize) override {
    if (deferring) return Defer(compressed);
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
  }

 private:
  dtStatus Defer(const unsigned char* compressed) {
    asked = {};
    for (std::size_t i = 0; i < layers->size() && asked.layer < 0; ++i) {
      const std::vector<unsigned char>& l = (*layers)[i];
      if (compressed >= l.data() && compressed < l.data() + l.size()) asked.layer = static_cast<int>(i);
    }
    if (asked.layer < 0) return DT_FAILURE;
    // The cache marks every obstacle that is neither gone nor going and lists this tile
    // among those it touches; marking is the same in any order.
    const auto* h = reinterpret_cast<const dtTileCacheLayerHeader*>((*layers)[static_cast<std::size_t>(asked.layer)].data());
    auto* self = const_cast<dtTileCache*>(cache);
    const dtCompressedTileRef ref = cache->getTileRef(self->getTileAt(h->tx, h->ty, h->tlayer));
    for (int i = 0; i < cache->getObstacleCount(); ++i) {
      const dtTileCacheObstacle* ob = cache->getObstacle(i);
      if (ob->state == DT_OBSTACLE_EMPTY || ob->state == DT_OBSTACLE_REMOVING) continue;
      if (std::find(ob->touched, ob->touched + ob->ntouched, ref) != ob->touched + ob->ntouched)
        asked.cuts.push_back(ob->cylinder);
    }
    return DT_FAILURE;
  }
};

// Scratch memory of one tile rebuild: bumped, then dropped whole when the next build resets it.
struct ScratchAllocator : dtTileCacheAlloc {
  std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 20);
  std::size_t top = 0;
  std::vector<void*> overflow;  // blocks of a build that outgrew the buffer

  ~ScratchAllocator() override { reset(); }
  void reset() override {
    top = 0;
    for (void* p : overflow) std::free(p);
    overflow.clear();
  }
  void* alloc(const size_t size) override {
    std::size_t aligned = (size + 15) & ~std::size_t{15};
    if (top + aligned <= buffer.size()) {
      void* p = buffer.data() + top;
      top += aligned;
      return p;
    }
    void* p = std::malloc(size);
    if (p) overflow.push_back(p);
    return p;
  }
  void free(void*) override {}
};

// Every polygon of the floor is walkable ground.
struct FloorFlags : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
    for (int i = 0; i < params->polyCount; ++i) polyFlags[i] = polyAreas[i] != DT_TILECACHE_NULL_AREA ? kWalkFlag : 0;
  }
};

// The navmesh data of one tile built from one layout of cut-out cells (none when nothing
// walkable was left). The build is a function of the layer's cells alone, so a tile cut
// back to a layout it had before (a unit standing where one stood, the last of a group
// falling, the same opening moves of the same formation in the next fight) takes the same
// bytes again instead of building them.
struct TileBuild {
  std::uint64_t hash = 0;
  std::vector<unsigned char> areas;  // the layer's cells as marked, walkable or cut out
  std::vector<unsigned char> navData;
};

// The builds of an arena's tiles, shared by every battle on it, on any thread.
class TileBuilds {
 public:
  explicit TileBuilds(std::size_t layers) : byLayer_(layers) {}

  std::shared_ptr<const TileBuild> Find(std::size_t layer, std::uint64_t hash, const unsigned char* areas) {
    std::lock_guard lock(mutex_);
    for (Kept& k : byLayer_[layer])
      if (k.build->hash == hash && std::equal(k.build->areas.begin(), k.build->areas.end(), areas)) {
        k.used = ++clock_;
        return k.build;
      }
    return nullptr;
  }
  void Keep(std::size_t layer, std::shared_ptr<const TileBuild> build) {
    std::lock_guard lock(mutex_);
    std::vector<Kept>& kept = byLayer_[layer];
    if (kept.size() < kBuildsKeptPerTile) {
      kept.push_back({std::move(build), ++clock_});
      return;
    }
    auto oldest = std::min_element(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
    *oldest = {std::move(build), ++clock_};
  }

 private:
  struct Kept {
    std::shared_ptr<const TileBuild> build;
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  std::vector<std::vector<Kept>> byLayer_;
  std::uint64_t clock_ = 0;
};

// The costly part, done once per arena and settings: Recast's layers of every tile.
struct ArenaLayers {
  float orig[3] = {0, 0, 0};
  int tilesX = 0, tilesZ = 0;
  std::vector<std::vector<unsigned char>> layers;  // tile cache layer data, header first
  std::unique_ptr<TileBuilds> builds;              // of the layers cut by obstacles
};

using ArenaKey = std::tuple<float, float, float, float, float, float, float, float, int>;

ArenaKey KeyOf(const NavArena& a, const NavSettings& s) {
  return {a.min.x, a.min.y, a.max.x, a.max.y, a.y, s.agentRadius, s.agentHeight, s.cellSize, s.tileCells};
}

std::mutex gCacheMutex;
std::map<ArenaKey, std::shared_ptr<const ArenaLayers>> gCache;
int gBuilds = 0;

int WalkableHeightCells(const NavSettings& s) { return static_cast<int>(std::ceil(s.agentHeight / kCellHeight)); }
int WalkableClimbCells() { return static_cast<int>(std::floor(kWalkableClimb / kCellHeight)); }
int WalkableRadiusCells(const NavSettings& s) { return static_cast<int>(std::ceil(s.agentRadius / s.cellSize)); }

void BuildTile(rcContext& ctx, const NavArena& arena, const NavSettings& s, ArenaLayers& out, int tx, int tz) {
  const int border = WalkableRadiusCells(s) + 3;
  const float tileWorld = static_cast<float>(s.tileCells) * s.cellSize;
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = kCellHeight;
  cfg.walkableSlopeAngle = 45.0f;
  cfg.walkableHeight = WalkableHeightCells(s);
  cfg.walkableClimb = WalkableClimbCells();
  cfg.walkableRadius = WalkableRadiusCells(s);
  cfg.tileSize = s.tileCells;
  cfg.borderSize = border;
  cfg.width = cfg.tileSize + border * 2;
  cfg.height = cfg.tileSize + border * 2;
  cfg.bmin[0] = out.orig[0] + static_cast<float>(tx) * tileWorld - static_cast<float>(border) * s.cellSize;
  cfg.bmin[1] = arena.y - 1.0f;
  cfg.bmin[2] = out.orig[2] + static_cast<float>(tz) * tileWorld - static_cast<float>(border) * s.cellSize;
  cfg.bmax[0] = out.orig[0] + static_cast<float>(tx + 1) * tileWorld + static_cast<float>(border) * s.cellSize;
  cfg.bmax[1] = arena.y + s.agentHeight + 1.0f;
  cfg.bmax[2] = out.orig[2] + static_cast<float>(tz + 1) * tileWorld + static_cast<float>(border) * s.cellSize;

  // The floor: two triangles facing up.
  const float verts[] = {arena.min.x, arena.y, arena.min.y, arena.min.x, arena.y, arena.max.y,
                         arena.max.x, arena.y, arena.max.y, arena.max.x, arena.y, arena.min.y};
  const int tris[] = {0, 1, 2, 0, 2, 3};
  unsigned char areas[2] = {0, 0};

  std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(), rcFreeHeightField);
  std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                             rcFreeCompactHeightfield);
  std::unique_ptr<rcHeightfieldLayerSet, void (*)(rcHeightfieldLayerSet*)> lset(rcAllocHeightfieldLayerSet(),
                                                                                 rcFreeHeightfieldLayerSet);
  if (!solid || !chf || !lset || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    throw std::runtime_error("navigation: out of memory building the arena");
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, 4, tris, 2, areas);
  if (!rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *solid, cfg.walkableClimb))
    throw std::runtime_error("navigation: could not rasterize the arena");
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
      !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset))
    throw std::runtime_error("navigation: could not build the arena's layers");

  PassThroughCompressor comp;
  for (int i = 0; i < std::min(lset->nlayers, kMaxLayersPerTile); ++i) {
    const rcHeightfieldLayer& layer = lset->layers[i];
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    header.ty = tz;
    header.tlayer = i;
    dtVcopy(header.bmin, layer.bmin);
    dtVcopy(header.bmax, layer.bmax);
    header.width = static_cast<unsigned char>(layer.width);
    header.height = static_cast<unsigned char>(layer.height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    unsigned char* data = nullptr;
    int size = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas, layer.cons, &data, &size)))
      throw std::runtime_error("navigation: could not store the arena's layers");
    out.layers.emplace_back(data, data + size);
    dtFree(data);
  }
}

std::shared_ptr<const ArenaLayers> LayersFor(const NavArena& arena, const NavSettings& s) {
  std::lock_guard lock(gCacheMutex);
  auto key = KeyOf(arena, s);
  if (auto it = gCache.find(key); it != gCache.end()) return it->second;
  auto layers = std::make_shared<ArenaLayers>();
  layers->orig[0] = arena.min.x;
  layers->orig[1] = arena.y;
  layers->orig[2] = arena.min.y;
  const float tileWorld = static_cast<float>(s.tileCells) * s.cellSize;
  layers->tilesX = static_cast<int>(std::ceil((arena.max.x - arena.min.x) / tileWorld));
  layers->tilesZ = static_cast<int>(std::ceil((arena.max.y - arena.min.y) / tileWorld));
  rcContext ctx(false);
  for (int tz = 0; tz < layers->tilesZ; ++tz)
    for (int tx = 0; tx < layers->tilesX; ++tx) BuildTile(ctx, arena, s, *layers, tx, tz);
  layers->builds = std::make_unique<TileBuilds>(layers->layers.size());
  ++gBuilds;
  gCache.emplace(key, layers);
  return layers;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("navigation settings: ") + what);
}

void Validate(const NavArena& a, const NavSettings& s) {
  Check(a.max.x > a.min.x && a.max.y > a.min.y, "the arena is empty");
  Check(s.agentRadius > 0.0f, "agentRadius must be above 0");
  Check(s.agentHeight > 0.0f, "agentHeight must be above 0");
  Check(s.maxAgentRadius >= s.agentRadius, "maxAgentRadius must be at least agentRadius");
  Check(s.cellSize > 0.0f, "cellSize must be above 0");
  Check(s.tileCells >= 16 && s.tileCells <= 256 - 2 * (WalkableRadiusCells(s) + 3),
        "tileCells must be from 16 up to what a layer can hold");
  Check(s.maxAgents >= 1 && s.maxObstacles >= 1, "maxAgents and maxObstacles must be at least 1");
  Check(s.avoidanceQuality >= 0 && s.avoidanceQuality <= 3, "avoidanceQuality must be 0..3");
  Check(s.stallSeconds > 0.0f, "stallSeconds must be above 0");
}

float FloorDistance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Whether b is further than limit from a on the floor. Most standing units and walkers are
// asked every step and have not moved at all: no distance is worked out for them.
bool FurtherThan(const glm::vec3& a, const glm::vec3& b, float limit) {
  return (a.x != b.x || a.z != b.z) && FloorDistance(a, b) > limit;
}

}  // namespace

struct NavWorld::Impl {
  NavArena arena;
  NavSettings settings;
  std::shared_ptr<const ArenaLayers> layers;
  PassThroughCompressor compressor;
  ScratchAllocator scratch;
  FloorFlags flags;
  dtTileCache* tileCache = nullptr;
  dtNavMesh* navMesh = nullptr;
  dtCrowd* crowd = nullptr;
  dtNavMeshQuery* query = nullptr;  // ours, for moving agents the crowd pushed into each other
  dtQueryFilter filter;
  // Creation order; nullptr where one went (compacted after each step).
  std::vector<NavAgent*> agents;
  std::vector<NavObstacle*> obstacles;
  std::vector<dtObstacleRef> cutsToRemove;  // of obstacles that went
  bool warnedAgents = false;
  // Every place of the crowd is taken: those waiting outside try again once one leaves,
  // not every step.
  bool crowdFull = false;
  bool warnedObstacles = false;
  // Cuts asked of the tile cache and not yet in the mesh: without any, a step has no tile to rebuild.
  bool cutsPending = false;

  NavWorld::TileBuildCounts counts;
  bool checkReused = false;

  // Builds the tile the cache asked for in the update just made, if it asked for one.
  dtStatus BuildAsked();
  dtStatus BuildTile(int layer, const std::vector<dtObstacleCylinder>& cuts);
  // The tile cache's pipeline from marked cells to navmesh data, into `out`.
  dtStatus BuildNavData(dtTileCacheLayer& layer, std::vector<unsigned char>& out);

  ~Impl() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(tileCache);
    dtFreeNavMesh(navMesh);
  }

  bool Nearest(const glm::vec3& p, float searchRadius, dtPolyRef* ref, float* pt) const {
    const float center[3] = {p.x, arena.y, p.z};
    const float extents[3] = {searchRadius, settings.agentHeight + 1.0f, searchRadius};
    *ref = 0;
    const dtNavMeshQuery* q = crowd->getNavMeshQuery();
    return dtStatusSucceed(q->findNearestPoly(center, extents, &filter, ref, pt)) && *ref != 0;
  }
  // Nearest walkable point, looking further out when the near ground is cut away.
  bool NearestFar(const glm::vec3& p, dtPolyRef* ref, float* pt) const {
    float span = std::max(arena.max.x - arena.min.x, arena.max.y - arena.min.y);
    for (float r = 2.0f * settings.maxAgentRadius;; r *= 4.0f) {
      if (Nearest(p, r, ref, pt)) return true;
      if (r > span) return false;
    }
  }

  void SeparateOverlaps();
  // Over the arena, cells two widest radii across: a pair that overlaps is always in the same
  // or neighbouring cells.
  std::optional<Separation> separation;
  // Scratch of SeparateOverlaps, kept to spare allocations each step.
  std::vector<SeparationBody> bodies;
  std::vector<int> bodyAgent;  // each body's index in the crowd
  std::vector<int> inCrowd;    // the crowd's places our agents hold
  std::vector<glm::vec2> push;

  dtCrowdAgentParams ParamsOf(const NavAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = std::min(a.radius, settings.maxAgentRadius);
    p.height = a.height;
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 5.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (settings.avoidanceQuality > 0) {
      p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
      p.obstacleAvoidanceType = static_cast<unsigned char>(settings.avoidanceQuality - 1);
    }
    p.separationWeight = 2.0f;
    p.queryFilterType = 0;
    p.userData = nullptr;
    return p;
  }
};

dtStatus NavWorld::Impl::BuildAsked() {
  if (compressor.asked.layer < 0) return DT_SUCCESS;
  PassThroughCompressor::Asked asked = std::move(compressor.asked);
  compressor.asked = {};
  return BuildTile(asked.layer, asked.cuts);
}

dtStatus NavWorld::Impl::BuildNavData(dtTileCacheLayer& layer, std::vector<unsigned char>& out) {
  const dtTileCacheParams& p = *tileCache->getParams();
  const int climb = static_cast<int>(p.walkableClimb / p.ch);
  out.clear();
  dtStatus st = dtBuildTileCacheRegions(&scratch, layer, climb);
  if (dtStatusFailed(st)) return st;
  dtTileCacheContourSet* contours = dtAllocTileCacheContourSet(&scratch);
  if (!contours) return DT_FAILURE | DT_OUT_OF_MEMORY;
  st = dtBuildTileCacheContours(&scratch, layer, climb, p.maxSimplificationError, *contours);
  if (dtStatusFailed(st)) return st;
  dtTileCachePolyMesh* mesh = dtAllocTileCachePolyMesh(&scratch);
  if (!mesh) return DT_FAILURE | DT_OUT_OF_MEMORY;
  st = dtBuildTileCachePolyMesh(&scratch, *contours, *mesh);
  if (dtStatusFailed(st)) return st;
  if (!mesh->npolys) return DT_SUCCESS;
  const dtTileCacheLayerHeader& h = *layer.header;
  dtNavMeshCreateParams params{};
  params.verts = mesh->verts;
  params.vertCount = mesh->nverts;
  params.polys = mesh->polys;
  params.polyAreas = mesh->areas;
  params.polyFlags = mesh->flags;
  params.polyCount = mesh->npolys;
  params.nvp = DT_VERTS_PER_POLYGON;
  params.walkableHeight = p.walkableHeight;
  params.walkableRadius = p.walkableRadius;
  params.walkableClimb = p.walkableClimb;
  params.tileX = h.tx;
  params.tileY = h.ty;
  params.tileLayer = h.tlayer;
  params.cs = p.cs;
  params.ch = p.ch;
  params.buildBvTree = false;
  dtVcopy(params.bmin, h.bmin);
  dtVcopy(params.bmax, h.bmax);
  flags.process(&params, mesh->areas, mesh->flags);
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return DT_FAILURE;
  out.assign(data, data + size);
  dtFree(data);
  return DT_SUCCESS;
}

// What the tile cache does to rebuild a tile, with the build of the same marked cells taken
// again when there is one; the mesh sees the same removal and addition either way, so every
// path through the tile is dropped and planned anew just as after a fresh build.
dtStatus NavWorld::Impl::BuildTile(int layerIndex, const std::vector<dtObstacleCylinder>& cuts) {
  const dtTileCacheParams& p = *tileCache->getParams();
  const std::vector<unsigned char>& stored = layers->layers[static_cast<std::size_t>(layerIndex)];
  scratch.reset();
  dtTileCacheLayer* layer = nullptr;
  compressor.deferring = false;
  dtStatus st = dtDecompressTileCacheLayer(&scratch, &compressor, const_cast<unsigned char*>(stored.data()),
                                           static_cast<int>(stored.size()), &layer);
  compressor.deferring = true;
  if (dtStatusFailed(st)) return st;
  const dtTileCacheLayerHeader& h = *layer->header;
  for (const dtObstacleCylinder& c : cuts) dtMarkCylinderArea(*layer, h.bmin, p.cs, p.ch, c.pos, c.radius, c.height, 0);

  const std::size_t cells = static_cast<std::size_t>(h.width) * h.height;
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < cells; ++i) hash = (hash ^ layer->areas[i]) * 1099511628211ull;
  const auto layerAt = static_cast<std::size_t>(layerIndex);
  std::shared_ptr<const TileBuild> build = layers->builds->Find(layerAt, hash, layer->areas);
  if (build && checkReused) {
    ++counts.checked;
    std::vector<unsigned char> fresh;
    if (dtStatusFailed(BuildNavData(*layer, fresh))) return DT_FAILURE;
    if (fresh != build->navData) {
      ++counts.differed;
      build = nullptr;  // the fresh build is the one that stands
    }
  }
  if (build) {
    ++counts.reused;
  } else {
    ++counts.built;
    auto fresh = std::make_shared<TileBuild>();
    fresh->hash = hash;
    fresh->areas.assign(layer->areas, layer->areas + cells);
    st = BuildNavData(*layer, fresh->navData);
    if (dtStatusFailed(st)) return st;
    layers->builds->Keep(layerAt, fresh);
    build = std::move(fresh);
  }

  navMesh->removeTile(navMesh->getTileRefAt(h.tx, h.ty, h.tlayer), nullptr, nullptr);
  if (build->navData.empty()) return DT_SUCCESS;
  // The mesh writes its links into the data it holds: it gets a copy of its own.
  const int size = static_cast<int>(build->navData.size());
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
  if (!data) return DT_FAILURE | DT_OUT_OF_MEMORY;
  std::memcpy(data, build->navData.data(), build->navData.size());
  st = navMesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr);
  if (dtStatusFailed(st)) dtFree(data);
  return st;
}

// The crowd resolves overlaps only among the few neighbours its grid hands it, which a
// dense jam overflows: pairs it missed are pushed apart here, each agent half the overlap,
// along the mesh so nobody leaves the floor or enters a cut-out.
void NavWorld::Impl::SeparateOverlaps() {
  bodies.clear();
  bodyAgent.clear();
  // The crowd's places in their order, as the crowd itself goes through them: only the few
  // taken ones are looked at, not every place of it.
  inCrowd.clear();
  for (const NavAgent* a : agents)
    if (a && a->crowdIndex_ >= 0) inCrowd.push_back(a->crowdIndex_);
  std::sort(inCrowd.begin(), inCrowd.end());
  for (int i : inCrowd) {
    const dtCrowdAgent* ag = crowd->getAgent(i);
    if (ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING) {
      bodies.push_back({ag->npos[0], ag->npos[2], ag->params.radius});
      bodyAgent.push_back(i);
    }
  }
  if (bodies.size() < 2) return;
  const dtQueryFilter* filter = crowd->getFilter(0);
  for (int iteration = 0; iteration < kSeparationIterations; ++iteration) {
    if (!separation->Push(bodies, push)) return;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
      if (push[b] == glm::vec2(0.0f)) continue;
      dtCrowdAgent* ag = crowd->getEditableAgent(bodyAgent[b]);
      const float target[3] = {ag->npos[0] + push[b].x, ag->npos[1], ag->npos[2] + push[b].y};
      if (ag->corridor.movePosition(target, query, filter)) dtVcopy(ag->npos, ag->corridor.getPos());
      bodies[b].x = ag->npos[0];
      bodies[b].z = ag->npos[2];
    }
  }
}

NavWorld::NavWorld() = default;
NavWorld::~NavWorld() = default;

int NavWorld::NavMeshBuilds() {
  std::lock_guard lock(gCacheMutex);
  return gBuilds;
}

NavWorld& NavWorld::Install(World& world, const NavArena& arena, const NavSettings& settings) {
  Validate(arena, settings);
  auto impl = std::make_unique<Impl>();
  Impl& m = *impl;
  m.arena = arena;
  m.settings = settings;
  m.layers = LayersFor(arena, settings);
  m.filter.setIncludeFlags(kWalkFlag);
  m.filter.setExcludeFlags(0);
  const float cell = 2.0f * settings.maxAgentRadius;
  m.separation.emplace(arena.min.x, arena.min.y, cell,
                       static_cast<int>(std::ceil((arena.max.x - arena.min.x) / cell)) + 1,
                       static_cast<int>(std::ceil((arena.max.y - arena.min.y) / cell)) + 1);

  const ArenaLayers& L = *m.layers;
  dtTileCacheParams tcp{};
  dtVcopy(tcp.orig, L.orig);
  tcp.cs = settings.cellSize;
  tcp.ch = kCellHeight;
  tcp.width = settings.tileCells;
  tcp.height = settings.tileCells;
  tcp.walkableHeight = settings.agentHeight;
  tcp.walkableRadius = settings.agentRadius;
  tcp.walkableClimb = kWalkableClimb;
  tcp.maxSimplificationError = 1.3f;
  tcp.maxTiles = L.tilesX * L.tilesZ * kMaxLayersPerTile;
  tcp.maxObstacles = settings.maxObstacles;
  m.tileCache = dtAllocTileCache();
  if (!m.tileCache || dtStatusFailed(m.tileCache->init(&tcp, &m.scratch, &m.compressor, &m.flags)))
    throw std::runtime_error("navigation: could not start the tile cache");

  const int tileBits = std::min(static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tcp.maxTiles)))), 14);
  dtNavMeshParams nmp{};
  dtVcopy(nmp.orig, L.orig);
  nmp.tileWidth = static_cast<float>(settings.tileCells) * settings.cellSize;
  nmp.tileHeight = nmp.tileWidth;
  nmp.maxTiles = 1 << tileBits;
  nmp.maxPolys = 1 << (22 - tileBits);
  m.navMesh = dtAllocNavMesh();
  if (!m.navMesh || dtStatusFailed(m.navMesh->init(&nmp)))
    throw std::runtime_error("navigation: could not start the navmesh");

  for (const auto& layer : L.layers) {
    // The cache reads the kept layers and never frees or writes them, so every battle shares them.
    auto* data = const_cast<unsigned char*>(layer.data());
    if (dtStatusFailed(m.tileCache->addTile(data, static_cast<int>(layer.size()), 0, nullptr)))
      throw std::runtime_error("navigation: could not add the arena's tiles");
  }
  for (int tz = 0; tz < L.tilesZ; ++tz)
    for (int tx = 0; tx < L.tilesX; ++tx)
      if (dtStatusFailed(m.tileCache->buildNavMeshTilesAt(tx, tz, m.navMesh)))
        throw std::runtime_error("navigation: could not build the arena's tiles");
  // From here on the nav world builds the tiles the cache asks for.
  m.compressor.cache = m.tileCache;
  m.compressor.layers = &L.layers;
  m.compressor.deferring = true;

  m.crowd = dtAllocCrowd();
  if (!m.crowd || !m.crowd->init(settings.maxAgents, settings.maxAgentRadius, m.navMesh))
    throw std::runtime_error("navigation: could not start the crowd");
  m.crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
  m.query = dtAllocNavMeshQuery();
  if (!m.query || dtStatusFailed(m.query->init(m.navMesh, 256)))
    throw std::runtime_error("navigation: could not start the navmesh queries");
  dtObstacleAvoidanceParams oa = *m.crowd->getObstacleAvoidanceParams(0);
  const unsigned char divs[3] = {5, 5, 7}, rings[3] = {2, 2, 3}, depth[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    oa.velBias = 0.5f;
    oa.adaptiveDivs = divs[i];
    oa.adaptiveRings = rings[i];
    oa.adaptiveDepth = depth[i];
    m.crowd->setObstacleAvoidanceParams(i, &oa);
  }

  Node& node = world.CreateRoot("NavWorld");
  auto& nav = node.Add<NavWorld>();
  nav.impl_ = std::move(impl);
  world.Provide<NavWorld>(&nav);
  // The service is looked up each step: it is gone once its node is, even mid-scene.
  world.AddSceneSystem(SystemOrder::Navigation, [&world](float dt) {
    if (auto* s = world.Service<NavWorld>()) s->Step(dt);
  });
  return nav;
}

const NavArena& NavWorld::Arena() const { return impl_->arena; }
const NavSettings& NavWorld::Settings() const { return impl_->settings; }

std::optional<glm::vec3> NavWorld::NearestWalkable(const glm::vec3& p, float searchRadius) const {
  dtPolyRef ref = 0;
  float pt[3];
  if (!impl_->Nearest(p, searchRadius, &ref, pt)) return std::nullopt;
  return glm::vec3(pt[0], p.y, pt[2]);
}

bool NavWorld::IsWalkable(const glm::vec3& p) const {
  auto q = NearestWalkable(p, 0.5f);
  return q && FloorDistance(*q, p) < 1e-3f;
}

const dtNavMesh& NavWorld::Mesh() const { return *impl_->navMesh; }

NavWorld::TileBuildCounts NavWorld::TileBuilds() const { return impl_->counts; }

void NavWorld::CheckReusedTiles(bool check) { impl_->checkReused = check; }

std::size_t NavWorld::AgentsInCrowd() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->agents.begin(), impl_->agents.end(), [](NavAgent* a) { return a && a->InCrowd(); }));
}

std::size_t NavWorld::ObstaclesCutIn() const {
  return static_cast<std::size_t>(std::count_if(impl_->obstacles.begin(), impl_->obstacles.end(),
                                                [](NavObstacle* o) { return o && o->CutIn(); }));
}

void NavWorld::Register(NavAgent& a) {
  a.nav_ = this;
  impl_->agents.push_back(&a);
}

void NavWorld::Register(NavObstacle& o) {
  o.nav_ = this;
  impl_->obstacles.push_back(&o);
}

void NavWorld::Forget(NavAgent& a) {
  LeaveCrowd(a);
  std::replace(impl_->agents.begin(), impl_->agents.end(), &a, static_cast<NavAgent*>(nullptr));
  a.nav_ = nullptr;
}

void NavWorld::Forget(NavObstacle& o) {
  if (o.ref_) impl_->cutsToRemove.push_back(o.ref_);
  o.ref_ = 0;
  std::replace(impl_->obstacles.begin(), impl_->obstacles.end(), &o, static_cast<NavObstacle*>(nullptr));
  o.nav_ = nullptr;
}

void NavWorld::LeaveCrowd(NavAgent& a) {
  if (a.crowdIndex_ < 0) return;
  impl_->crowd->removeAgent(a.crowdIndex_);
  impl_->crowdFull = false;
  a.crowdIndex_ = -1;
  a.destinationSent_ = false;
}

void NavWorld::OnDestroy() {
  if (!impl_) return;
  for (NavAgent* a : impl_->agents)
    if (a) {
      a->crowdIndex_ = -1;
      a->nav_ = nullptr;
    }
  for (NavObstacle* o : impl_->obstacles)
    if (o) {
      o->ref_ = 0;
      o->nav_ = nullptr;
    }
  impl_->agents.clear();
  impl_->obstacles.clear();
  if (world().Service<NavWorld>() == this) world().Provide<NavWorld>(nullptr);
}

void NavWorld::Step(float dt) {
  Impl& m = *impl_;
  CutObstacles();
  PassOnAgents(dt);
  m.crowd->update(dt, nullptr);
  m.SeparateOverlaps();
  FollowAgents(dt);
  m.agents.erase(std::remove(m.agents.begin(), m.agents.end(), nullptr), m.agents.end());
  m.obstacles.erase(std::remove(m.obstacles.begin(), m.obstacles.end(), nullptr), m.obstacles.end());
}

void NavWorld::CutObstacles() {
  Impl& m = *impl_;
  dtTileCache& tc = *m.tileCache;
  // The cache takes a bounded number of requests between updates; an update empties its
  // queue, so a refused request is retried after one.
  auto update = [&](bool* upToDate) {
    tc.update(0.0f, m.navMesh, upToDate);
    m.BuildAsked();
  };
  auto request = [&](auto&& fn) {
    m.cutsPending = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
      dtStatus st = fn();
      if (!dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) return st;
      update(nullptr);
    }
    return static_cast<dtStatus>(DT_FAILURE);
  };
  for (dtObstacleRef ref : m.cutsToRemove) request([&] { return tc.removeObstacle(ref); });
  m.cutsToRemove.clear();
  for (NavObstacle* o : m.obstacles) {
    if (!o) continue;
    bool wanted = o->enabled_ && o->Alive() && o->node().ActiveInHierarchy();
    // Most units walk, with nothing cut and nothing to cut: where they are does not matter here.
    if (!wanted && !o->ref_) continue;
    glm::vec3 at = o->node().WorldPosition();
    float radius = o->radius + m.settings.agentRadius;
    if (o->ref_ && (!wanted || FurtherThan(at, o->cutAt_, kObstacleMoved) || radius != o->cutRadius_)) {
      dtObstacleRef ref = o->ref_;
      request([&] { return tc.removeObstacle(ref); });
      o->ref_ = 0;
    }
    if (!wanted || o->ref_) continue;
    const float pos[3] = {at.x, m.arena.y - 0.5f, at.z};
    dtObstacleRef ref = 0;
    if (dtStatusSucceed(request([&] { return tc.addObstacle(pos, radius, o->height + 1.0f, &ref); }))) {
      o->ref_ = ref;
      o->cutAt_ = at;
      o->cutRadius_ = radius;
    } else if (!m.warnedObstacles) {
      m.warnedObstacles = true;
      Log::Warn("navigation: obstacle of {} not cut in (more than {} at once?)", o->node().name,
                m.settings.maxObstacles);
    }
  }
  // Every touched tile now, so that what the agents see this step is the mesh as it stands.
  if (!m.cutsPending) return;
  bool upToDate = false;
  for (int i = 0; !upToDate && i < tc.getTileCount() + 8; ++i) update(&upToDate);
  m.cutsPending = !upToDate;
}

void NavWorld::PassOnAgents(float dt) {
  Impl& m = *impl_;
  for (NavAgent* a : m.agents) {
    if (!a) continue;
    bool wanted = a->enabled_ && a->Alive() && a->node().ActiveInHierarchy();
    if (!wanted) {
      LeaveCrowd(*a);
      continue;
    }
    if (a->crowdIndex_ < 0 && m.crowdFull) {
      // Waiting outside a full crowd: where it stands matters only once it can join.
      a->warped_ = false;
      continue;
    }
    glm::vec3 at = a->node().WorldPosition();
    if (a->crowdIndex_ >= 0 && (a->warped_ || FurtherThan(at, a->placed_, kMovedByHand))) LeaveCrowd(*a);
    a->warped_ = false;
    if (a->crowdIndex_ < 0 && (m.crowdFull || !JoinCrowd(*a, at))) continue;

    const float now[4] = {a->speed, a->radius, a->height, a->acceleration};
    if (!std::equal(now, now + 4, a->sentParams_)) {
      dtCrowdAgentParams p = m.ParamsOf(*a);
      m.crowd->updateAgentParameters(a->crowdIndex_, &p);
      std::copy(now, now + 4, a->sentParams_);
    }
    if (a->sidestep_ > 0.0f) {
      a->sidestep_ -= dt;
      if (a->sidestep_ <= 0.0f) a->destinationSent_ = false;  // back on its way
    }
    if (a->hasDestination_ && !a->destinationSent_ && !a->arrived_) {
      dtPolyRef ref = 0;
      float pt[3];
      if (m.NearestFar(a->destination_, &ref, pt)) m.crowd->requestMoveTarget(a->crowdIndex_, ref, pt);
      a->destinationSent_ = true;
      a->stallFrom_ = a->placed_;
      a->stallClock_ = 0.0f;
    } else if (!a->hasDestination_ && a->destinationSent_) {
      m.crowd->resetMoveTarget(a->crowdIndex_);
      a->destinationSent_ = false;
    }
  }
}

bool NavWorld::JoinCrowd(NavAgent& a, const glm::vec3& at) {
  Impl& m = *impl_;
  dtPolyRef ref = 0;
  float pt[3];
  if (!m.NearestFar(at, &ref, pt)) return false;
  dtCrowdAgentParams p = m.ParamsOf(a);
  int idx = m.crowd->addAgent(pt, &p);
  if (idx < 0) {
    m.crowdFull = true;
    if (!m.warnedAgents) {
      m.warnedAgents = true;
      Log::Warn("navigation: agent of {} waits outside a full crowd ({} agents)", a.node().name, m.settings.maxAgents);
    }
    return false;
  }
  a.crowdIndex_ = idx;
  a.node().SetWorldPosition(glm::vec3(pt[0], at.y, pt[2]));
  a.placed_ = a.node().WorldPosition();
  a.stallFrom_ = a.placed_;
  a.stallClock_ = 0.0f;
  const float sent[4] = {a.speed, a.radius, a.height, a.acceleration};
  std::copy(sent, sent + 4, a.sentParams_);
  return true;
}

void NavWorld::FollowAgents(float dt) {
  Impl& m = *impl_;
  for (NavAgent* a : m.agents) {
    if (!a || a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
    Node& n = a->node();
    glm::vec3 p = n.WorldPosition();
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
      // Its ground was cut away from under it: it joins again next step on the nearest
      // walkable point.
      dtPolyRef ref = 0;
      float pt[3];
      if (m.NearestFar(glm::vec3(ag->npos[0], 0.0f, ag->npos[2]), &ref, pt)) {
        LeaveCrowd(*a);
        a->warped_ = true;
        n.SetWorldPosition(glm::vec3(pt[0], p.y, pt[2]));
      }
      continue;
    }
    glm::vec3 moved(ag->npos[0], p.y, ag->npos[2]);
    if (moved != p) n.SetWorldPosition(moved);
    a->placed_ = n.WorldPosition();
    if (!a->hasDestination_ || a->arrived_) continue;
    if (Reached(*a)) {
      Stop(*a);
      continue;
    }
    a->stallClock_ += dt;
    if (a->stallClock_ >= m.settings.stallSeconds) {
      float gained = FloorDistance(a->placed_, a->stallFrom_);
      if (gained < 0.2f * a->speed * a->stallClock_) Unstick(*a);
      a->stallFrom_ = a->placed_;
      a->stallClock_ = 0.0f;
    }
  }
}

bool NavWorld::Reached(const NavAgent& a) const {
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a.crowdIndex_);
  const float reach = std::max(a.stoppingDistance, kArriveTolerance);
  if (FloorDistance(a.placed_, a.destination_) <= reach) return true;
  // A destination off the mesh (beyond the edge, inside a standing unit) counts as reached
  // at the nearest point the crowd can get to; avoidance keeps the agent about a radius
  // short of the walls there.
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return false;
  glm::vec3 meshTarget(ag->targetPos[0], 0.0f, ag->targetPos[2]);
  return FloorDistance(meshTarget, a.destination_) > kArriveTolerance &&
         FloorDistance(a.placed_, meshTarget) <= reach + ag->params.radius + 0.1f;
}

void NavWorld::Stop(NavAgent& a) {
  // Standing means standing: the agent stops where it arrived, without sliding on.
  a.arrived_ = true;
  a.destinationSent_ = false;
  impl_->crowd->resetMoveTarget(a.crowdIndex_);
  dtCrowdAgent* ag = impl_->crowd->getEditableAgent(a.crowdIndex_);
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
}

void NavWorld::Unstick(NavAgent& a) {
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a.crowdIndex_);
  // Hemmed in beside its destination by others standing there: as near as it will get.
  if (FloorDistance(a.placed_, a.destination_) <= std::max(a.stoppingDistance, kArriveTolerance) + 3.0f * ag->params.radius) {
    Stop(a);
    return;
  }
  // Stuck further out: first look for another way; then, still stuck (two walkers face to
  // face in a gap, say), step aside for a moment, to the right and then to the left.
  if (++a.stalls_ == 1) {
    a.destinationSent_ = false;
    return;
  }
  glm::vec2 ahead(a.destination_.x - a.placed_.x, a.destination_.z - a.placed_.z);
  ahead /= std::max(glm::length(ahead), 1e-4f);
  glm::vec2 side = a.stalls_ % 2 == 0 ? glm::vec2(ahead.y, -ahead.x) : glm::vec2(-ahead.y, ahead.x);
  const float vel[3] = {side.x * a.speed * 0.75f, 0.0f, side.y * a.speed * 0.75f};
  impl_->crowd->requestMoveVelocity(a.crowdIndex_, vel);
  a.sidestep_ = 0.5f;
  a.destinationSent_ = true;
}

// --- NavAgent --------------------------------------------------------------------------------

void NavAgent::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && nav_) nav_->LeaveCrowd(*this);
}

void NavAgent::SetDestination(const glm::vec3& destination) {
  // The AI sets its target every few frames: the same point again changes nothing, unless
  // the agent had arrived (it may have been pushed off since; within reach it arrives again).
  if (hasDestination_ && !arrived_ && FloorDistance(destination, destination_) < 1e-3f) return;
  destination_ = destination;
  hasDestination_ = true;
  destinationSent_ = false;
  arrived_ = false;
  stalls_ = 0;
  sidestep_ = 0.0f;
}

void NavAgent::ResetPath() {
  hasDestination_ = false;
  arrived_ = false;
}

float NavAgent::RemainingDistance() const {
  return hasDestination_ ? FloorDistance(node().WorldPosition(), destination_) : 0.0f;
}

glm::vec3 NavAgent::Velocity() const {
  if (!nav_ || crowdIndex_ < 0) return glm::vec3(0.0f);
  const dtCrowdAgent* ag = nav_->impl_->crowd->getAgent(crowdIndex_);
  return glm::vec3(ag->vel[0], 0.0f, ag->vel[2]);
}

void NavAgent::Warp(const glm::vec3& p) {
  node().SetWorldPosition(p);
  warped_ = true;
  destinationSent_ = false;
}

void NavAgent::Reflect(Fields& f) {
  f("speed", speed)("radius", radius)("acceleration", acceleration)("stoppingDistance", stoppingDistance)(
      "enabled", enabled_);
}

void NavAgent::OnCreate() {
  if (auto* nav = world().Service<NavWorld>()) nav->Register(*this);
}

void NavAgent::OnHide() {
  if (nav_) nav_->LeaveCrowd(*this);
}

void NavAgent::OnDestroy() {
  if (nav_) nav_->Forget(*this);
}

// --- NavObstacle -----------------------------------------------------------------------------

void NavObstacle::Reflect(Fields& f) { f("radius", radius)("enabled", enabled_); }

void NavObstacle::OnCreate() {
  if (auto* nav = world().Service<NavWorld>()) nav->Register(*this);
}

void NavObstacle::OnDestroy() {
  if (nav_) nav_->Forget(*this);
}
