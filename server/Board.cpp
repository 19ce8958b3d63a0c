#include "Board.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <future>

#include <asio.hpp>
#include <spdlog/spdlog.h>

#include "TokenHash.h"
#include "platform/core/JsonText.h"
#include "leaderboard/LeaderboardProtocol.h"

namespace lb {

namespace {

const auto kOpen = std::make_shared<const std::string>("[");
const auto kClose = std::make_shared<const std::string>("]");

// A name's first row: its values, and the salted hash of the token that owns the name from now on.
StoredPlayer NewPlayer(const Upload& upload, std::string_view token) {
  StoredPlayer p;
  p.name = upload.name;
  p.level = upload.level;
  p.floor = upload.floor;
  p.vip = upload.vip;
  p.salt = RandomBytes(kSaltBytes);
  p.tokenHash = HashToken(p.salt, token);
  return p;
}

// The end of a compact answer: the asker's three ranks. Written in place, as every compact
// answer has one.
std::string RanksText(std::uint64_t byLevel, std::uint64_t byFloor, std::uint64_t byVip) {
  std::string s;
  s.reserve(3 * 20 + 5);
  char open = '[';
  for (std::uint64_t rank : {byLevel, byFloor, byVip}) {
    s += open;
    open = ',';
    char digits[24];
    s.append(digits, std::to_chars(digits, digits + sizeof digits, rank).ptr);
  }
  s += "]}";
  return s;
}

}  // namespace

std::size_t Message::Size() const {
  std::size_t n = head.size() + tail.size();
  for (const auto& p : pieces) n += p->size();
  return n;
}

net::Bytes Message::Flatten() const {
  net::Bytes out;
  out.reserve(Size());
  out.insert(out.end(), head.begin(), head.end());
  for (const auto& p : pieces) out.insert(out.end(), p->begin(), p->end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::shared_ptr<const Message> MessageOf(net::Bytes frame) {
  auto m = std::make_shared<Message>();
  m->head = std::move(frame);
  return m;
}

Board::Board(RankingStore& store) : store_(store), shared_(dynamic_cast<SharedRankingStore*>(&store)) {
  if (!shared_) {
    LoadLocal();
    writer_ = std::make_unique<StoreWriter>(store_);  // from here on the store is the writer's alone
    return;
  }
  // A shared board's copy ranks the uploads: read now, the first players need not wait for it
  // (else at the first batch, or when a whole-board answer needs it).
  if (!shared_->RecordsAsync()) return;
  try {
    ReloadCopy();
  } catch (const StoreError& e) {
    spdlog::warn("reading the shared board failed ({}); it is read again with the first uploads", e.what());
  }
}

void Board::Load() {
  // Read into tables of their own: a store that fails leaves the board as it was.
  Table fresh;
  const std::size_t hint = store_.CountHint();
  fresh.rows.reserve(hint);
  fresh.texts.reserve(hint * 64);
  ReserveNames(fresh, hint);
  std::vector<RankValues> values;
  values.reserve(hint);
  store_.LoadEach([&](StoredPlayer&& p) {
    Append(fresh, p);
    values.push_back(ValuesOf(p));
  });
  fresh.rows.shrink_to_fit();
  fresh.texts.shrink_to_fit();
  rows_.swap(fresh.rows);
  texts_.swap(fresh.texts);
  slots_.swap(fresh.slots);
  index_.Build(values);
  compactDirty_ = true;
  const std::size_t chunks = (rows_.size() + kRowsPerChunk - 1) / kRowsPerChunk;
  chunks_.assign(chunks, nullptr);
  chunkDirty_.assign(chunks, true);
  dirty_ = true;
}

void Board::LoadLocal() {
  Load();
  nextId_ = std::max(store_.LastId(), rows_.empty() ? std::int64_t{0} : rows_.back().id) + 1;
}

void Board::Append(Table& into, const StoredPlayer& p) {
  if (p.name.size() > 0xffff || p.salt.size() > 0xff || p.tokenHash.size() > 0xff)
    throw StoreError("the row " + std::to_string(p.id) + " is too long to be a player's");
  Row r{p.id, into.texts.size(), static_cast<std::uint16_t>(p.name.size()), static_cast<std::uint8_t>(p.salt.size()),
        static_cast<std::uint8_t>(p.tokenHash.size()), p.level, p.floor, p.vip};
  into.texts += p.name;
  into.texts.append(p.salt.begin(), p.salt.end());
  into.texts.append(p.tokenHash.begin(), p.tokenHash.end());
  into.rows.push_back(r);
  if ((into.rows.size() + 1) * 2 > into.slots.size()) ReserveNames(into, into.rows.size() * 2);
  IndexName(into, into.rows.size() - 1);
}

namespace {

std::size_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

void Board::ReserveNames(Table& into, std::size_t rows) {
  std::size_t size = 16;
  while (size < rows * 2 + 2) size *= 2;
  if (size <= into.slots.size()) return;
  into.slots.assign(size, 0);
  for (std::size_t row = 0; row < into.rows.size(); ++row) IndexName(into, row);
}

void Board::IndexName(Table& into, std::size_t row) {
  const Row& r = into.rows[row];
  const std::string_view name(into.texts.data() + r.at, r.nameBytes);
  const std::size_t mask = into.slots.size() - 1;
  for (std::size_t i = NameHash(name) & mask;; i = (i + 1) & mask) {
    if (into.slots[i] == 0) {
      into.slots[i] = static_cast<std::uint32_t>(row + 1);
      return;
    }
  }
}

std::ptrdiff_t Board::FindRow(std::string_view name) const {
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = NameHash(name) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = slots_[i];
    if (at == 0) return -1;
    if (NameOf(rows_[at - 1]) == name) return static_cast<std::ptrdiff_t>(at - 1);
  }
}

net::Bytes Board::SaltOf(const Row& r) const {
  const auto* p = reinterpret_cast<const std::uint8_t*>(texts_.data() + r.at + r.nameBytes);
  return net::Bytes(p, p + r.saltBytes);
}

net::Bytes Board::HashOf(const Row& r) const {
  const auto* p = reinterpret_cast<const std::uint8_t*>(texts_.data() + r.at + r.nameBytes + r.saltBytes);
  return net::Bytes(p, p + r.hashBytes);
}

std::string Board::RowJson(const StoredPlayer& p) { return RowJson(p.name, p.level, p.floor, p.vip); }
std::string Board::RowJson(const Row& r) const { return RowJson(NameOf(r), r.level, r.floor, r.vip); }

std::string Board::RowJson(std::string_view name, int level, int floor, int vip) {
  // The member names are the client's record fields; is有过记录 tells it the row is a real record.
  std::string s = "{\"name\":";
  jsontext::AppendString(s, name);  // as the JSON library writes it; names were checked on upload
  s += ",\"level\":" + std::to_string(level);
  s += ",\"moTa层数\":" + std::to_string(floor);
  s += ",\"vip\":" + std::to_string(vip);
  s += ",\"is有过记录\":true}";
  return s;
}

void Board::RowChanged(std::size_t index) {
  const std::size_t chunk = index / kRowsPerChunk;
  if (chunk >= chunks_.size()) {
    chunks_.resize(chunk + 1);
    chunkDirty_.resize(chunk + 1, true);
  }
  chunkDirty_[chunk] = true;
  dirty_ = true;
}

void Board::MemoryUpdate(std::size_t index, const StoredPlayer& changed) {
  Row& row = rows_[index];
  const RankValues before = ValuesOf(row);
  const RankValues after = ValuesOf(changed);
  const auto at = static_cast<std::uint32_t>(index);
  TouchTop(at, before);  // leaving the top rows counts as much as entering them
  index_.Move(at, before, after);
  TouchTop(at, after);
  row.level = after.level;
  row.floor = after.floor;
  row.vip = after.vip;
  RowChanged(index);
}

void Board::MemoryAdd(const StoredPlayer& p) {
  const auto at = static_cast<std::uint32_t>(rows_.size());
  Table into{std::move(rows_), std::move(texts_), std::move(slots_)};
  Append(into, p);
  rows_ = std::move(into.rows);
  texts_ = std::move(into.texts);
  slots_ = std::move(into.slots);
  index_.Insert(at, ValuesOf(p));
  TouchTop(at, ValuesOf(p));
  RowChanged(rows_.size() - 1);
}

UploadOutcome Board::Apply(const Upload& upload, std::string_view token, bool allowNew, bool* created) {
  if (created) *created = false;
  if (shared_) return ApplyShared(upload, token, allowNew, created);
  if (const std::ptrdiff_t found = FindRow(upload.name); found >= 0) {
    const Row& row = rows_[static_cast<std::size_t>(found)];
    if (!SameHash(HashToken(SaltOf(row), token), HashOf(row))) return UploadOutcome::NameTaken;
    if (row.level == upload.level && row.floor == upload.floor && row.vip == upload.vip) return UploadOutcome::Unchanged;
    StoreWriter::Change& change = writes_.emplace_back();
    change.row.id = row.id;
    change.row.level = upload.level;
    change.row.floor = upload.floor;
    change.row.vip = upload.vip;
    MemoryUpdate(static_cast<std::size_t>(found), change.row);
    return UploadOutcome::Recorded;
  }
  if (!allowNew) return UploadOutcome::NewNameRefused;
  // The id is given here, not by the store: later uploads of the name are written by it
  // before this row's insert may have been.
  StoredPlayer p = NewPlayer(upload, token);
  p.id = nextId_++;
  writes_.push_back(StoreWriter::Change{true, p});
  MemoryAdd(std::move(p));
  if (created) *created = true;
  return UploadOutcome::Recorded;
}

NameState Board::CheckName(const std::string& name, std::string_view token) {
  auto judge = [&](const auto& salt, const auto& tokenHash) {
    return SameHash(HashToken(salt, token), tokenHash) ? NameState::Own : NameState::Taken;
  };
  if (shared_) {
    if (auto known = owners_.find(name); known != owners_.end()) return judge(known->second.salt, known->second.tokenHash);
    if (std::optional<StoredPlayer> found = shared_->Find(name)) return judge(found->salt, found->tokenHash);
    return NameState::Free;
  }
  const std::ptrdiff_t found = FindRow(name);
  if (found < 0) return NameState::Free;
  const Row& row = rows_[static_cast<std::size_t>(found)];
  return judge(SaltOf(row), HashOf(row));
}

// Names are judged here, from what never changes of their rows; the values go to the shared
// store at Commit, the whole batch in one round trip, each row atomic on its own.
UploadOutcome Board::ApplyShared(const Upload& upload, std::string_view token, bool allowNew, bool* created) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto known = owners_.find(upload.name);
    if (known == owners_.end()) {
      if (std::optional<StoredPlayer> found = shared_->Find(upload.name)) {
        if (owners_.size() >= kMaxOwners) owners_.clear();
        known = owners_.emplace(upload.name, Owner{found->id, found->salt, found->tokenHash}).first;
      }
    }
    if (known != owners_.end()) {
      const Owner& owner = known->second;
      if (!SameHash(HashToken(owner.salt, token), owner.tokenHash)) return UploadOutcome::NameTaken;
      StoredPlayer p;
      p.id = owner.id;
      p.name = upload.name;
      p.level = upload.level;
      p.floor = upload.floor;
      p.vip = upload.vip;
      p.salt = owner.salt;
      p.tokenHash = owner.tokenHash;
      // Written at Commit, with the rest of the batch, in one round trip.
      sharedBatch_.push_back(std::move(p));
      return UploadOutcome::Recorded;
    }
    if (!allowNew) return UploadOutcome::NewNameRefused;
    StoredPlayer p = NewPlayer(upload, token);
    if (shared_->InsertIfAbsent(p)) {
      owners_.emplace(p.name, Owner{p.id, p.salt, p.tokenHash});
      // For its ranks; our copy takes the row when the store answers the batch, among the rows
      // changed before it, so that rows another server added meanwhile keep their id order.
      sharedBatch_.push_back(p);
      if (created) *created = true;
      return UploadOutcome::Recorded;
    }
    // Another server added the name a moment ago: judge the upload against that row.
  }
  throw StoreError("the row of \"" + upload.name + "\" came and went");
}

Board::SharedBatch Board::TakeSharedBatch() {
  SharedBatch batch;
  batch.players.swap(sharedBatch_);
  batch.knownTopVersion = compactKnown_ ? compactVersion_ : ~std::uint64_t{0};
  if (!batch.players.empty() && (!loaded_ || copyStale_)) {
    // The store then answers with the rows changed since our copy instead of ranks and top
    // rows, which cost it far more: a copy read once serves every batch after.
    try {
      ReloadCopy();
    } catch (const StoreError& e) {
      spdlog::warn("reading the shared board failed ({}); the store ranks the uploads meanwhile", e.what());
    }
  }
  if (loaded_) batch.knownVersion = loadedVersion_;
  batch.copyGeneration = copyGeneration_;
  return batch;
}

void Board::ReloadCopy() {
  const std::uint64_t version = shared_->Version();  // before reading, so no change slips between
  loaded_ = false;
  Load();
  loaded_ = true;
  copyStale_ = false;
  loadedVersion_ = version;
  shared_->CopyReadAgain();
  loadedAt_ = std::chrono::steady_clock::now();
  ++copyGeneration_;
  ++copyReads_;
}

void Board::RecordShared(asio::io_context& io, const SharedBatch& batch, SharedRankingStore::Recorded done) {
  ++inStore_;
  shared_->RecordAllAsync(
      io, batch.players, batch.knownTopVersion, kCompactRows,
      [this, done = std::move(done)](std::optional<SharedRecords> records, const std::string& error) {
        --inStore_;
        if (!records) CopyInDoubt();
        done(std::move(records), error);
      },
      batch.knownVersion);
}

void Board::CopyInDoubt() {
  // A batch that failed may still have been written (a timeout, a connection lost after the
  // send), and the store leaves our own last batch's rows out of the changed ones: our copy is
  // read again before the next batch, and batches already sent rank among what it holds.
  copyStale_ = true;
  ++copyGeneration_;
}

std::ptrdiff_t Board::FindId(std::int64_t id) const {
  // The store gives ids out one after another, so a row is mostly where its id says.
  if (!rows_.empty()) {
    const std::int64_t guess = id - rows_.front().id;
    if (guess >= 0 && guess < static_cast<std::int64_t>(rows_.size()) && rows_[static_cast<std::size_t>(guess)].id == id)
      return guess;
  }
  auto at = std::lower_bound(rows_.begin(), rows_.end(), id, [](const Row& r, std::int64_t v) { return r.id < v; });
  return at != rows_.end() && at->id == id ? at - rows_.begin() : -1;
}

template <class Complete>
std::ptrdiff_t Board::TakeIntoCopy(StoredPlayer& p, Complete&& complete) {
  if (const std::ptrdiff_t row = FindId(p.id); row >= 0) {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.level != p.level || r.floor != p.floor || r.vip != p.vip) MemoryUpdate(static_cast<std::size_t>(row), p);
    return row;
  }
  if (!rows_.empty() && rows_.back().id > p.id) return -1;  // ties go by id: it belongs before ours
  if (!complete(p)) return -1;
  MemoryAdd(p);
  return static_cast<std::ptrdiff_t>(rows_.size()) - 1;
}

void Board::FinishShared(SharedBatch& batch, const SharedRecords& r) {
  sharedRanks_.clear();
  topFromCopy_ = false;
  if (r.hasTop) SetSharedTop(r.top, r.topVersion);
  // With our copy the store only wrote: the copy takes the changes made before each upload,
  // then the upload, and ranks it just after, as the store would have. Changes it has already
  // (an answer to the batch ahead brought them) are passed over; one missing from the log, a
  // row out of id order, or a copy read again since the batch went (it holds newer rows) leave
  // it inexact: it then takes only the batch's own rows, ranks them among what it holds, and is
  // read again.
  const bool withCopy = batch.knownVersion.has_value() && loaded_;
  bool exact = withCopy && batch.copyGeneration == copyGeneration_ && !r.logLost;
  std::uint64_t at = loadedVersion_;
  std::size_t next = 0;
  StoredPlayer theirs;  // every logged row in turn; its texts are read only for a row new to the copy
  auto readWhole = [&](const SharedRecords::LoggedRow& row) {
    return [&](StoredPlayer& p) { return shared_->ReadLogged(row, p, true); };
  };
  auto complete = [](StoredPlayer&) { return true; };  // an upload has all its fields
  auto takeChanges = [&](std::size_t upTo) {
    for (; next < r.logged.size() && r.logged[next].first <= upTo; ++next) {
      const SharedRecords::Logged& change = r.logged[next];
      if (!exact || change.version <= at) continue;
      if (change.version != at + 1) {
        exact = false;
        continue;
      }
      at = change.version;
      if (change.ours) continue;
      for (const SharedRecords::LoggedRow& row : change.rows) {
        if (!shared_->ReadLogged(row, theirs, false)) continue;  // left out, as an unreadable row always was
        if (TakeIntoCopy(theirs, readWhole(row)) < 0) {
          exact = false;
          break;
        }
      }
    }
  };
  for (std::size_t i = 0; i < batch.players.size() && i < r.each.size(); ++i) {
    takeChanges(i);
    const SharedRecords::One& one = r.each[i];
    StoredPlayer& p = batch.players[i];
    if (!one.present) throw StoreError("the row of \"" + p.name + "\" is not in the store");
    if (one.ranked) {
      sharedRanks_[p.name] = one.ranks;
      // The store ranked because our copy was too far behind: it is read again below.
      if (withCopy) exact = false;
      // Else our own copy (kept for whole-board answers) sees our own changes at once.
      if (one.changed && loaded_ && !withCopy) {
        if (const std::ptrdiff_t row = FindRow(p.name); row >= 0) MemoryUpdate(static_cast<std::size_t>(row), std::move(p));
      }
      continue;
    }
    if (!withCopy) throw StoreError("the store left the ranks of \"" + p.name + "\" to a copy we do not hold");
    const std::ptrdiff_t row = TakeIntoCopy(p, complete);
    if (row < 0) throw StoreError("the row of \"" + p.name + "\" is missing from our copy");
    const auto idx = static_cast<std::uint32_t>(row);
    const RankValues v = ValuesOf(rows_[idx]);
    sharedRanks_[p.name] = {index_.Rank(kByLevel, idx, v), index_.Rank(kByFloor, idx, v), index_.Rank(kByVip, idx, v)};
  }
  takeChanges(r.each.size());
  if (!withCopy) return;
  if (!headLocal_) compactDirty_ = true;
  topFromCopy_ = true;  // the top rows come from the copy
  if (exact) {
    loadedVersion_ = at;
  } else if (batch.copyGeneration == copyGeneration_) {
    ReloadCopy();
  }
}

void Board::SetSharedTop(const std::array<std::vector<StoredPlayer>, 3>& top, std::uint64_t version) {
  headLocal_ = false;
  WriteCompactHead([&](int key, std::string& text) {
    bool first = true;
    for (const StoredPlayer& p : top[static_cast<std::size_t>(key)]) {
      if (!first) text += ',';
      first = false;
      text += RowJson(p);
    }
  });
  compactVersion_ = version;
  compactKnown_ = true;
}

std::size_t Board::Size() const { return shared_ ? shared_->Count() : rows_.size(); }

void Board::RefreshShared() {
  // A batch in the store brings our copy up to date when it is answered; rows read now could
  // be newer than those it brings.
  if (!shared_ || inStore_ > 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (loaded_ && now - loadedAt_ < kSharedReload) return;
  loadedAt_ = now;
  if (loaded_) {
    // Only what changed since: every server keeps its copy of the whole board for the cost
    // of the changes, not of the board.
    std::uint64_t version = 0;
    std::optional<std::vector<StoredPlayer>> changed = shared_->ChangedSince(loadedVersion_, &version);
    if (version == loadedVersion_) return;
    bool inOrder = changed.has_value();
    if (changed) {
      for (StoredPlayer& p : *changed) {
        if (const std::ptrdiff_t row = FindRow(p.name); row >= 0) {
          MemoryUpdate(static_cast<std::size_t>(row), std::move(p));
        } else if (rows_.empty() || rows_.back().id < p.id) {
          MemoryAdd(std::move(p));
        } else {
          inOrder = false;  // a row added meanwhile by another server belongs before ours
          break;
        }
      }
    }
    if (inOrder) {
      loadedVersion_ = version;
      return;
    }
  }
  const std::uint64_t version = shared_->Version();  // before reading, so no change slips between
  Load();
  loaded_ = true;
  loadedVersion_ = version;
  shared_->CopyReadAgain();
}

bool Board::Commit(std::string* error) {
  if (shared_) {
    try {
      SharedBatch batch = TakeSharedBatch();
      if (!batch.players.empty())
        FinishShared(batch,
                     shared_->RecordAll(batch.players, batch.knownTopVersion, kCompactRows, batch.knownVersion));
      else
        sharedRanks_.clear();
      return true;
    } catch (const StoreError& e) {
      CopyInDoubt();
      if (error) *error = e.what();
      return false;
    }
  }
  Writes writes = TakeWrites();
  if (writes.changes.empty()) return true;
  std::promise<std::optional<std::string>> written;  // nothing: committed; else why not
  writer_->Write(std::move(writes.changes), [&written](bool committed, const std::string& why) {
    written.set_value(committed ? std::nullopt : std::optional<std::string>(why));
  });
  std::optional<std::string> failed = written.get_future().get();
  if (!failed) return true;
  std::string why = std::move(*failed);
  ReadBack(&why);
  if (error) *error = why;
  return false;
}

Board::Writes Board::TakeWrites() {
  Writes writes;
  writes.changes.swap(writes_);
  writes.epoch = epoch_;
  return writes;
}

void Board::WriteLocal(asio::io_context& io, Writes writes, Written done) {
  // The work guard keeps io running until the answer to the write is back on it.
  writer_->Write(std::move(writes.changes), [this, &io, epoch = writes.epoch, done = std::move(done),
                                             work = asio::make_work_guard(io)](bool committed, const std::string& error) {
    asio::post(io, [this, epoch, committed, error, done] {
      std::string why = error;
      const bool readBack = !committed && epoch == epoch_;
      if (readBack) ReadBack(&why);
      done(committed, readBack, why);
    });
  });
}

void Board::ReadBack(std::string* why) {
  // Memory ran ahead of the store: read back what is really there. What was staged since
  // was made on the memory that is gone.
  ++epoch_;
  writes_.clear();
  try {
    writer_->RunAndWait([this] { LoadLocal(); });
  } catch (const StoreError& e) {
    *why += std::string("; reading back failed: ") + e.what();
  }
}

void Board::RebuildChunks() {
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    if (!chunkDirty_[c]) continue;
    const std::size_t first = c * kRowsPerChunk;
    const std::size_t end = std::min(rows_.size(), first + kRowsPerChunk);
    auto text = std::make_shared<std::string>();
    text->reserve((end - first) * 96);
    for (std::size_t i = first; i < end; ++i) {
      if (i > 0) *text += ',';
      *text += RowJson(rows_[i]);
    }
    chunks_[c] = std::move(text);  // messages in flight keep the old chunk
    chunkDirty_[c] = false;
  }
}

std::shared_ptr<const Message> Board::RankingMessage(std::int16_t returnCode, const std::string& reason) {
  RefreshShared();
  if (dirty_) {
    RebuildChunks();
    cache_.clear();
    dirty_ = false;
  }
  for (const Cached& c : cache_)
    if (c.returnCode == returnCode && c.reason == reason) return c.message;
  auto m = std::make_shared<Message>();
  m->pieces.reserve(chunks_.size() + 2);
  m->pieces.push_back(kOpen);
  std::size_t textBytes = kOpen->size() + kClose->size();
  for (const auto& chunk : chunks_) {
    m->pieces.push_back(chunk);
    textBytes += chunk->size();
  }
  m->pieces.push_back(kClose);
  net::ParameterMap others;
  if (!reason.empty()) others.emplace(leaderboard::kParamReason, reason);
  // The pieces are UTF-8: names were checked on upload and JSON escaping keeps them so.
  net::FrameAroundText around =
      net::EncodeResponseAroundText(leaderboard::kOpUpload, returnCode, leaderboard::kParamText, textBytes, others);
  m->head = std::move(around.head);
  m->tail = std::move(around.tail);
  ++rebuilds_;
  cache_.push_back(Cached{returnCode, reason, m});
  return m;
}

void Board::TouchTop(std::uint32_t row, const RankValues& values) {
  if (compactDirty_) return;
  for (int key = 0; key < kRankKeys; ++key) {
    if (index_.AmongFirst(key, row, values, kCompactRows)) {
      compactDirty_ = true;
      return;
    }
  }
}

void Board::RebuildCompactHead(bool fromCopy) {
  headLocal_ = !shared_ || fromCopy;
  if (!headLocal_) {
    std::array<std::vector<StoredPlayer>, 3> top;
    for (int key = 0; key < kRankKeys; ++key) top[static_cast<std::size_t>(key)] = shared_->Top(key, kCompactRows);
    SetSharedTop(top, compactVersion_);
    return;
  }
  WriteCompactHead([&](int key, std::string& text) {
    bool first = true;
    for (std::uint32_t row : index_.Top(key, kCompactRows)) {
      if (!first) text += ',';
      first = false;
      text += RowJson(rows_[row]);
    }
  });
}

template <class Rows>
void Board::WriteCompactHead(Rows&& rows) {
  static const char* const names[kRankKeys] = {"{\"byLevel\":[", "],\"byFloor\":[", "],\"byVip\":["};
  auto text = std::make_shared<std::string>();
  text->reserve(3 * kCompactRows * 96 + 64);
  for (int key = 0; key < kRankKeys; ++key) {
    *text += names[key];
    rows(key, *text);
  }
  *text += "],\"myRanks\":";
  compactHead_ = std::move(text);
  compactDirty_ = false;
  ++compactRebuilds_;
}

std::shared_ptr<const Message> Board::CompactMessage(std::int16_t returnCode, const std::string& reason,
                                                     const std::string* ownName) {
  std::string mine = "null}";
  if (shared_) {
    // The upload's own call to the store answered with its ranks and any newer top rows.
    auto kept = ownName ? sharedRanks_.find(*ownName) : sharedRanks_.end();
    if (kept != sharedRanks_.end()) {
      const auto& r = kept->second;
      mine = RanksText(r[0], r[1], r[2]);
      sharedRanks_.erase(kept);
      // The top rows then come from the copy too, as of the end of the batch (as the store's were).
      if (topFromCopy_ && (compactDirty_ || !compactHead_ || !headLocal_)) {
        compactKnown_ = false;
        RebuildCompactHead(true);
      }
    } else {
      const std::uint64_t version = shared_->TopVersion();
      if (!compactHead_ || !compactKnown_ || version != compactVersion_) {
        compactVersion_ = version;
        compactKnown_ = true;
        RebuildCompactHead();
      }
      if (ownName) {
        if (std::optional<std::array<std::uint64_t, 3>> r = shared_->Ranks(*ownName))
          mine = RanksText((*r)[0], (*r)[1], (*r)[2]);
      }
    }
    if (!compactHead_) RebuildCompactHead();
  } else if (compactDirty_ || !compactHead_) {
    RebuildCompactHead();
  }
  if (ownName && !shared_) {
    if (const std::ptrdiff_t found = FindRow(*ownName); found >= 0) {
      const auto row = static_cast<std::uint32_t>(found);
      const RankValues v = ValuesOf(rows_[row]);
      mine = RanksText(index_.Rank(kByLevel, row, v), index_.Rank(kByFloor, row, v), index_.Rank(kByVip, row, v));
    }
  }
  auto m = std::make_shared<Message>();
  auto own = std::make_shared<const std::string>(std::move(mine));
  const std::size_t textBytes = compactHead_->size() + own->size();
  m->pieces = {compactHead_, std::move(own)};
  net::ParameterMap others;
  if (!reason.empty()) others.emplace(leaderboard::kParamReason, reason);
  net::FrameAroundText around =
      net::EncodeResponseAroundText(leaderboard::kOpUpload, returnCode, leaderboard::kParamText, textBytes, others);
  m->head = std::move(around.head);
  m->tail = std::move(around.tail);
  return m;
}

std::string Board::CompactJson(const std::string* ownName) {
  const net::Bytes frame = CompactMessage(leaderboard::kOk, "", ownName)->Flatten();
  net::Decoded d = net::DecodeBody(frame.data() + net::kHeaderSize, frame.size() - net::kHeaderSize);
  const std::string* text = d.frame ? net::TextAt(d.frame->parameters, leaderboard::kParamText) : nullptr;
  return text ? *text : std::string();
}

std::string Board::RankingJson() {
  const net::Bytes frame = RankingMessage(leaderboard::kOk)->Flatten();
  net::Decoded d = net::DecodeBody(frame.data() + net::kHeaderSize, frame.size() - net::kHeaderSize);
  const std::string* text = d.frame ? net::TextAt(d.frame->parameters, leaderboard::kParamText) : nullptr;
  return text ? *text : std::string();
}

}  // namespace lb
