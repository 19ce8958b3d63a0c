#include "Board.h"

#include <nlohmann/json.hpp>

#include "TokenHash.h"
#include "leaderboard/LeaderboardProtocol.h"

namespace lb {

Board::Board(RankingStore& store) : store_(store) { Load(); }

void Board::Load() {
  rows_.clear();
  byName_.clear();
  for (StoredPlayer& p : store_.LoadAll()) {
    std::string json = RowJson(p);
    byName_[p.name] = rows_.size();
    rows_.push_back(Row{std::move(p), std::move(json)});
  }
  dirty_ = true;
}

std::string Board::RowJson(const StoredPlayer& p) {
  // The member names are the client's record fields; is有过记录 tells it the row is a real record.
  std::string s = "{\"name\":";
  s += nlohmann::json(p.name).dump();
  s += ",\"level\":" + std::to_string(p.level);
  s += ",\"moTa层数\":" + std::to_string(p.floor);
  s += ",\"vip\":" + std::to_string(p.vip);
  s += ",\"is有过记录\":true}";
  return s;
}

void Board::Stage() {
  if (inBatch_) return;
  inBatch_ = true;
  batchFailed_ = false;
  batchError_.clear();
  store_.Begin();
}

UploadOutcome Board::Apply(const Upload& upload, std::string_view token) {
  auto it = byName_.find(upload.name);
  if (it != byName_.end()) {
    Row& row = rows_[it->second];
    if (!SameHash(HashToken(row.player.salt, token), row.player.tokenHash)) return UploadOutcome::NameTaken;
    if (row.player.level == upload.level && row.player.floor == upload.floor && row.player.vip == upload.vip)
      return UploadOutcome::Unchanged;
    try {
      Stage();
      StoredPlayer changed = row.player;
      changed.level = upload.level;
      changed.floor = upload.floor;
      changed.vip = upload.vip;
      store_.UpdateValues(changed);
      row.player = std::move(changed);
      row.json = RowJson(row.player);
    } catch (const StoreError& e) {
      batchFailed_ = true;
      batchError_ = e.what();
      throw;
    }
    dirty_ = true;
    return UploadOutcome::Recorded;
  }
  StoredPlayer p;
  p.name = upload.name;
  p.level = upload.level;
  p.floor = upload.floor;
  p.vip = upload.vip;
  p.salt = RandomBytes(kSaltBytes);
  p.tokenHash = HashToken(p.salt, token);
  try {
    Stage();
    store_.Insert(p);
  } catch (const StoreError& e) {
    batchFailed_ = true;
    batchError_ = e.what();
    throw;
  }
  std::string json = RowJson(p);
  byName_[p.name] = rows_.size();
  rows_.push_back(Row{std::move(p), std::move(json)});
  dirty_ = true;
  return UploadOutcome::Recorded;
}

bool Board::Commit(std::string* error) {
  if (!inBatch_) return true;
  inBatch_ = false;
  std::string why = batchError_;
  if (!batchFailed_) {
    try {
      store_.Commit();
      return true;
    } catch (const StoreError& e) {
      why = e.what();
    }
  }
  store_.Rollback();
  // Memory ran ahead of the store: read back what is really there.
  try {
    Load();
  } catch (const StoreError& e) {
    why += std::string("; reading back failed: ") + e.what();
  }
  if (error) *error = why;
  return false;
}

std::string Board::RankingJson() const {
  std::size_t size = 2;
  for (const Row& r : rows_) size += r.json.size() + 1;
  std::string s;
  s.reserve(size);
  s += '[';
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i) s += ',';
    s += rows_[i].json;
  }
  s += ']';
  return s;
}

std::shared_ptr<const net::Bytes> Board::RankingFrame(std::int16_t returnCode, const std::string& reason) {
  if (dirty_) {
    cache_.clear();
    dirty_ = false;
  }
  for (const Cached& c : cache_)
    if (c.returnCode == returnCode && c.reason == reason) return c.frame;
  net::ParameterMap params;
  params.emplace(leaderboard::kParamText, RankingJson());
  if (!reason.empty()) params.emplace(leaderboard::kParamReason, reason);
  auto frame = std::make_shared<const net::Bytes>(
      net::Encode(net::MakeResponse(leaderboard::kOpUpload, returnCode, std::move(params))));
  ++rebuilds_;
  cache_.push_back(Cached{returnCode, reason, frame});
  return frame;
}

}  // namespace lb
