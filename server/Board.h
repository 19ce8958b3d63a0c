// The leaderboard itself: every recorded player in first-upload order, name ownership, and
// the ranking response, kept ready between changes.
//
// Uploads are applied in batches: Apply() takes each one into memory and stages its write, and
// Commit() makes the batch durable. Responses should go out only after Commit(), so an answered
// upload is never lost. With a local store the writes go to a writer thread of their own
// (StoreWriter.h), and the network thread can go on while they are committed (WriteLocal).
//
// The ranking's JSON is kept in chunks of rows. A changed row re-encodes only its chunk, and
// a response is written from the chunks as they are (scatter-gather), so a change costs the
// same whether 1,000 or 100,000 players are recorded; only the sending grows with them.
//
// The compact answer (the top rows by each sort key and the player's own rank by each)
// comes from a rank index kept with every change; its top rows are re-encoded only when a
// change reached them.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "RankIndex.h"
#include "RankingStore.h"
#include "StoreWriter.h"
#include "Upload.h"
#include "platform/net/Frame.h"

namespace lb {

// Whether a token could upload under a name.
enum class NameState {
  Free,   // nobody has it
  Own,    // this token's
  Taken,  // another token's
};

enum class UploadOutcome {
  Recorded,
  Unchanged,
  NameTaken,
  NewNameRefused,  // the name is new and new names were not allowed
};

// One frame to send: head, then the pieces, then tail. Immutable once built, so every
// connection can write the same one while the board moves on.
struct Message {
  net::Bytes head;
  std::vector<std::shared_ptr<const std::string>> pieces;
  net::Bytes tail;
  std::size_t Size() const;
  net::Bytes Flatten() const;  // the frame in one buffer (for tests and tools)
};

// A frame that fits in one buffer.
std::shared_ptr<const Message> MessageOf(net::Bytes frame);

class Board {
 public:
  static constexpr std::size_t kRowsPerChunk = 512;
  // Rows by each sort key in a compact answer.
  static constexpr std::size_t kCompactRows = 100;

  // Reads every row of the store; throws StoreError.
  explicit Board(RankingStore& store);

  // Records the upload for its name if the token owns the name (or the name is new and
  // allowNew; *created then tells that it was added). With a shared store, throws StoreError
  // and this upload is lost.
  UploadOutcome Apply(const Upload& upload, std::string_view token, bool allowNew = true, bool* created = nullptr);
  // Whether the token could upload under the (normalised) name; changes nothing. Throws
  // StoreError.
  NameState CheckName(const std::string& name, std::string_view token);
  // Makes the staged batch durable. On failure the batch is rolled back, the rows are read
  // again from the store and false is returned (with the reason in *error).
  bool Commit(std::string* error = nullptr);

  // With a local store, TakeWrites() takes the writes staged since the last and WriteLocal()
  // hands them to the writer thread; done runs on io's thread once they are durable, or failed.
  // A failure reads the store back first, unless that was done since the writes were taken:
  // readBack then tells that every upload taken in after them is gone from memory as well, and
  // must be answered as failed too.
  struct Writes {
    std::vector<StoreWriter::Change> changes;
    std::uint64_t epoch = 0;  // the reading of the store the changes were made on
  };
  using Written = std::function<void(bool committed, bool readBack, const std::string& error)>;
  bool WritesAsync() const { return writer_ != nullptr; }
  Writes TakeWrites();
  void WriteLocal(asio::io_context& io, Writes writes, Written done);

  // With a shared store, a batch of uploads goes to the store while this thread goes on:
  // TakeSharedBatch() takes the uploads staged since the last batch, RecordShared() sends
  // them (done is called on io's thread when the store answered, see
  // SharedRankingStore::RecordAllAsync) and FinishShared() keeps what the store answered for
  // the compact answers that follow (throws StoreError when a row was not in the store).
  // Commit() does the three in a row, waiting.
  struct SharedBatch {
    std::vector<StoredPlayer> players;
    std::uint64_t knownTopVersion = 0;
    std::optional<std::uint64_t> knownVersion;  // of our copy of the board, when we hold one
    std::uint64_t copyGeneration = 0;           // which reading of the copy that is
  };
  bool RecordsAsync() const { return shared_ && shared_->RecordsAsync(); }
  SharedBatch TakeSharedBatch();
  void RecordShared(asio::io_context& io, const SharedBatch& batch, SharedRankingStore::Recorded done);
  void FinishShared(SharedBatch& batch, const SharedRecords& records);

  // The response to an upload with the whole ranking as parameter 1 (and the reason as
  // parameter 2 when it is not empty). Built again only after a row changed.
  std::shared_ptr<const Message> RankingMessage(std::int16_t returnCode, const std::string& reason = "");
  // The compact response: parameter 1 is a JSON object with the first kCompactRows rows by
  // team level, floor and VIP level ("byLevel", "byFloor", "byVip", ranked) and, when
  // ownName names a recorded row, that row's rank by each ("myRanks": [level, floor, vip];
  // null otherwise).
  std::shared_ptr<const Message> CompactMessage(std::int16_t returnCode, const std::string& reason,
                                                const std::string* ownName);
  // The ranking JSON array as sent.
  std::string RankingJson();
  // The JSON text of a compact answer, as sent.
  std::string CompactJson(const std::string* ownName);
  // How often the compact answer's top rows were encoded.
  int CompactRebuilds() const { return compactRebuilds_; }
  // Rows recorded (with a shared store: by every server).
  std::size_t Size() const;
  // How often a ranking message was built; tells tests that unchanged uploads are free.
  int Rebuilds() const { return rebuilds_; }
  // With a shared store: how often the whole board was read into our copy.
  int CopyReads() const { return copyReads_; }

 private:
  // One recorded player, compactly: the values that change, and where the name, the salt
  // and the token hash (which never change) are in texts_.
  struct Row {
    std::int64_t id;
    std::uint64_t at;
    std::uint16_t nameBytes;
    std::uint8_t saltBytes;
    std::uint8_t hashBytes;
    std::int32_t level, floor, vip;
  };
  // The rows with their texts and the name table, swapped in whole when read again.
  struct Table {
    std::vector<Row> rows;
    std::string texts;
    std::vector<std::uint32_t> slots;  // by name hash: row + 1, 0 when free; at most half full
  };
  std::string_view NameOf(const Row& r) const { return {texts_.data() + r.at, r.nameBytes}; }
  net::Bytes SaltOf(const Row& r) const;
  net::Bytes HashOf(const Row& r) const;
  static RankValues ValuesOf(const Row& r) { return {r.level, r.floor, r.vip}; }
  std::string RowJson(const Row& r) const;
  // The row of a name, or -1.
  std::ptrdiff_t FindRow(std::string_view name) const;
  static void Append(Table& into, const StoredPlayer& p);
  static void IndexName(Table& into, std::size_t row);
  static void ReserveNames(Table& into, std::size_t rows);
  void Load();
  // Load, and the next new row's id, for a local store.
  void LoadLocal();
  // After a failed write: memory is read again from the store and the staged writes dropped.
  void ReadBack(std::string* why);
  void MemoryUpdate(std::size_t index, const StoredPlayer& changed);
  void MemoryAdd(const StoredPlayer& p);
  UploadOutcome ApplyShared(const Upload& upload, std::string_view token, bool allowNew, bool* created);
  void SetSharedTop(const std::array<std::vector<StoredPlayer>, 3>& top, std::uint64_t version);
  // With a shared store, reads the whole board again when another server changed it (at most
  // once per kSharedReload: whole-board answers may lag the other servers by that much).
  void RefreshShared();
  static std::string RowJson(const StoredPlayer& p);
  static std::string RowJson(std::string_view name, int level, int floor, int vip);
  void RowChanged(std::size_t index);
  void RebuildChunks();
  static RankValues ValuesOf(const StoredPlayer& p) { return {p.level, p.floor, p.vip}; }
  // Marks the compact answer's top rows stale when the row, with these values, is among them.
  void TouchTop(std::uint32_t row, const RankValues& values);
  // fromCopy: from our copy of a shared board (else from the store when it is shared).
  void RebuildCompactHead(bool fromCopy = false);
  // Reads our copy of a shared board again, with the version it is of.
  void ReloadCopy();
  // The row of an id, or -1 (rows are in id order).
  std::ptrdiff_t FindId(std::int64_t id) const;
  // Puts a row of the shared store into our copy: its row there, or -1 when it would come out
  // of id order. complete(p) fills in the rest of a row the copy lacks (false: it cannot).
  template <class Complete>
  std::ptrdiff_t TakeIntoCopy(StoredPlayer& p, Complete&& complete);
  // After a batch failed: our copy is read again before the next one.
  void CopyInDoubt();
  // Writes the compact answer's head with rows(key, text) appending each key's top rows.
  template <class Rows>
  void WriteCompactHead(Rows&& rows);

  RankingStore& store_;
  SharedRankingStore* shared_;  // the same store when it is shared, else null
  static constexpr std::chrono::seconds kSharedReload{1};
  bool loaded_ = false;
  std::uint64_t loadedVersion_ = 0;
  std::chrono::steady_clock::time_point loadedAt_{};
  std::uint64_t compactVersion_ = 0;
  bool compactKnown_ = false;  // compactHead_ is of the shared top version compactVersion_
  bool headLocal_ = false;     // compactHead_ was written from our copy
  bool topFromCopy_ = false;   // the last batch's answers take their top rows from our copy
  std::uint64_t copyGeneration_ = 0;  // counts the readings of our copy
  int copyReads_ = 0;
  int inStore_ = 0;                   // batches sent to the store and not answered yet
  bool copyStale_ = false;            // read our copy again before the next batch
  // What never changes of a shared row once it is made: its id and who owns its name. An
  // upload of a name seen before is then one call to the store.
  struct Owner {
    std::int64_t id;
    net::Bytes salt;
    net::Bytes tokenHash;
  };
  std::unordered_map<std::string, Owner> owners_;
  static constexpr std::size_t kMaxOwners = 2'000'000;
  // The uploads of this batch, sent at Commit.
  std::vector<StoredPlayer> sharedBatch_;
  // The ranks the store answered each upload of this batch with, by name.
  std::unordered_map<std::string, std::array<std::uint64_t, 3>> sharedRanks_;
  std::vector<Row> rows_;
  std::string texts_;
  std::vector<std::uint32_t> slots_;
  // A local store's writes, staged since the last TakeWrites.
  std::vector<StoreWriter::Change> writes_;
  std::uint64_t epoch_ = 0;  // counts the readings of a local store
  std::int64_t nextId_ = 1;

  std::vector<std::shared_ptr<const std::string>> chunks_;  // rows joined, with the commas between them
  std::vector<bool> chunkDirty_;
  bool dirty_ = true;
  int rebuilds_ = 0;
  struct Cached {
    std::int16_t returnCode;
    std::string reason;
    std::shared_ptr<const Message> message;
  };
  std::vector<Cached> cache_;

  RankIndex index_;
  bool compactDirty_ = true;
  std::shared_ptr<const std::string> compactHead_;  // the object up to the value of "myRanks"
  int compactRebuilds_ = 0;

  // A local store's writer thread; last, so that it has stopped before the rest goes.
  std::unique_ptr<StoreWriter> writer_;
};

}  // namespace lb
