// The start screen's look at the cloud: once the account may play, the newest cloud copy
// is fetched, and when it is newer than this game's save (or this machine has none) the
// player chooses between the two, seeing the date and team level of each. The copy not
// chosen goes to a backup file in the data folder; a cloud copy that cannot be read is said
// so and changes nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/store/SaveSnapshot.h"

class Button;
class Node;
class Text;

class CloudOfferCtl : public Component {
  LEGIONS_COMPONENT(CloudOfferCtl)
 public:
  Node* panel = nullptr;  // the choice, over the start screen
  Text* textCloud = nullptr;
  Text* textLocal = nullptr;
  Button* btCloud = nullptr;
  Button* btLocal = nullptr;

  static constexpr const char* kTitle = "云端有更新的存档";
  static constexpr const char* kNote = "没有选用的存档会备份在存档文件夹里,不会丢失";
  static constexpr const char* kChecking = "正在查看云端存档…";
  static constexpr const char* kUnreachable = "暂时无法查看云端存档,先使用本机存档";
  static constexpr const char* kDamaged = "云端存档已损坏,无法使用;本机存档没有改动";
  static constexpr const char* kNotTaken = "云端存档无法写入本机,本机存档没有改动";
  static constexpr const char* kTaken = "已从云端继续,原来的本机存档已备份";

  // Looks at the cloud; done(message) runs once the player may go on: nothing newer there,
  // the choice made, or the cloud could not be asked. message: what to tell the player, or "".
  void Check(std::function<void(const std::string& message)> done);
  bool Deciding() const { return done_ != nullptr; }
  void OnButtonCloud();
  void OnButtonLocal();

  void OnCreate() override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  void Offer(const SaveSnapshot& cloud);
  void Finish(const std::string& message);
  std::optional<SaveSnapshot> cloud_;
  std::function<void(const std::string&)> done_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
