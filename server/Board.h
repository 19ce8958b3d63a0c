// The leaderboard itself: every recorded player in first-upload order, name ownership, and
// the encoded ranking response, kept ready between changes.
//
// Uploads are applied in batches: Apply() stages each one (in memory and in an open store
// transaction) and Commit() makes the batch durable. Responses should go out only after
// Commit(), so an answered upload is never lost.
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

class Board {
 public:
  // Reads every row of the store; throws StoreError.
  explicit Board(RankingStore& store);

  // Records the upload for its name if the token owns the name (or the name is new).
  // Throws StoreError; the batch is then lost and Commit() reports failure.
  UploadOutcome Apply(const Upload& upload, std::string_view token);
  // Makes the staged batch durable. On failure the batch is rolled back, the rows are read
  // again from the store and false is returned (with the reason in *error).
  bool Commit(std::string* error = nullptr);

  // The response frame to an upload, with the whole ranking as parameter 1 (and the reason
  // as parameter 2 when it is not empty). Rebuilt only after a row changed.
  std::shared_ptr<const net::Bytes> RankingFrame(std::int16_t returnCode, const std::string& reason = "");
  // The ranking JSON array as sent.
  std::string RankingJson() const;
  std::size_t Size() const { return rows_.size(); }
  // How often the ranking has been encoded; tells tests that unchanged uploads are free.
  int Rebuilds() const { return rebuilds_; }

 private:
  struct Row {
    StoredPlayer player;
    std::string json;  // this row's element of the JSON array
  };
  void Load();
  static std::string RowJson(const StoredPlayer& p);
  void Stage();

  RankingStore& store_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, std::size_t> byName_;
  bool inBatch_ = false;
  bool batchFailed_ = false;
  std::string batchError_;
  bool dirty_ = true;
  int rebuilds_ = 0;
  struct Cached {
    std::int16_t returnCode;
    std::string reason;
    std::shared_ptr<const net::Bytes> frame;
  };
  std::vector<Cached> cache_;
};

}  // namespace lb
