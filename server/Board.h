// The leaderboard itself: every recorded player in first-upload order, name ownership, and
// the ranking response, kept ready between changes.
//
// Uploads are applied in batches: Apply() stages each one (in memory and in an open store
// transaction) and Commit() makes the batch durable. Responses should go out only after
// Commit(), so an answered upload is never lost.
//
// The ranking's JSON is kept in chunks of rows. A changed row re-encodes only its chunk, and
// a response is written from the chunks as they are (scatter-gather), so a change costs the
// same whether 1,000 or 100,000 players are recorded; only the sending grows with them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "RankingStore.h"
#include "Upload.h"
#include "platform/net/Frame.h"

namespace lb {

enum class UploadOutcome { Recorded, Unchanged, NameTaken };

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

  // Reads every row of the store; throws StoreError.
  explicit Board(RankingStore& store);

  // Records the upload for its name if the token owns the name (or the name is new).
  // Throws StoreError; the batch is then lost and Commit() reports failure.
  UploadOutcome Apply(const Upload& upload, std::string_view token);
  // Makes the staged batch durable. On failure the batch is rolled back, the rows are read
  // again from the store and false is returned (with the reason in *error).
  bool Commit(std::string* error = nullptr);

  // The response to an upload with the whole ranking as parameter 1 (and the reason as
  // parameter 2 when it is not empty). Built again only after a row changed.
  std::shared_ptr<const Message> RankingMessage(std::int16_t returnCode, const std::string& reason = "");
  // The ranking JSON array as sent.
  std::string RankingJson();
  std::size_t Size() const { return rows_.size(); }
  // How often a ranking message was built; tells tests that unchanged uploads are free.
  int Rebuilds() const { return rebuilds_; }

 private:
  struct Row {
    StoredPlayer player;
    std::string json;  // this row's element of the JSON array
  };
  void Load();
  static std::string RowJson(const StoredPlayer& p);
  void Stage();
  void RowChanged(std::size_t index);
  void RebuildChunks();

  RankingStore& store_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, std::size_t> byName_;
  bool inBatch_ = false;
  bool batchFailed_ = false;
  std::string batchError_;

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
};

}  // namespace lb
