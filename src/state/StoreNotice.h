// A line at the top of the screen about the stores, for the player rather than the log:
// once, on the first start screen of a run, which damaged file was moved aside; and on
// every screen, for as long as it lasts, that progress cannot be saved right now.
#pragma once

#include <string>

#include "platform/core/Component.h"

class Text;

class StoreNotice : public Component {
  LEGIONS_COMPONENT(StoreNotice)
 public:
  Text* textNotice = nullptr;
  bool tellMovedAside = false;  // this screen tells about moved files (the start screen)

  void OnCreate() override;
  void OnFrame(float dt) override;
  void Reflect(Fields& f) override { f("textNotice", textNotice)("tellMovedAside", tellMovedAside); }

  static constexpr const char* kCannotSave = "进度暂时无法保存：存档所在的目录无法写入。游戏会在每次保存时重试。";
  // "save.db 无法读取，已移到 save.db.damaged-20260101-120000" for one moved file.
  static std::string MovedAsideText(const std::string& movedPath);
  // That some saved records could not be read and were left empty, and where the copy of the
  // save as it was is kept.
  static std::string SetAsideText(int records, const std::string& copyPath);

 private:
  void Refresh();
  std::string movedText_;
  std::string shown_;
};
