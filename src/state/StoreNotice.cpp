/*
 * Builds the text about damaged and unwritable stores and puts it on screen. Creation gathers the
 * one-time part into movedText_, from the files both stores moved aside and the count of records
 * set aside. Each frame then joins the cannot-save line to it for as long as a store refuses
 * writes. The widget and the "Box" node are touched only when the joined text differs from what
 * was last shown.
 */
#include "state/StoreNotice.h"

#include <filesystem>

#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Widgets.h"
#include "state/Game.h"

namespace {

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string StoreNotice::SetAsideText(int records, const std::string& copyPath) {
  std::string text = "存档中有" + (records == 1 ? std::string("一") : std::to_string(records)) +
                     "件损坏的物品无法读取，已放在一边，其余照常";
  if (!copyPath.empty()) text += "（原存档的副本：" + FileName(copyPath) + "）";
  return text;
}

std::string StoreNotice::MovedAsideText(const std::string& movedPath) {
  std::string name = FileName(movedPath);
  // Without ".damaged-" in the name, find returns npos and substr keeps the whole name.
  std::string original = name.substr(0, name.find(".damaged-"));
  return original + " 无法读取，已移到 " + name + "，游戏以能读取的部分继续";
}

void StoreNotice::OnCreate() {
  DataManager* dm = game::Data();
  if (tellMovedAside && dm && !dm->movedAsideTold) {
    // Told once a run: the player who came back to the start screen has read it.
    dm->movedAsideTold = true;
    std::vector<std::string> moved;
    if (auto* save = world().Service<SaveStore>()) moved = save->MovedAside();
    if (auto* prefs = world().Service<PrefStore>())
      for (auto& m : prefs->MovedAside()) moved.push_back(m);
    for (const std::string& m : moved) {
      if (!movedText_.empty()) movedText_ += '\n';
      movedText_ += MovedAsideText(m);
    }
    if (dm->recordsSetAside > 0) {
      if (!movedText_.empty()) movedText_ += '\n';
      movedText_ += SetAsideText(dm->recordsSetAside, dm->recordsCopy);
    }
  }
  Refresh();
}

void StoreNotice::OnFrame(float) { Refresh(); }

void StoreNotice::Refresh() {
  DataManager* dm = game::Data();
  auto* prefs = world().Service<PrefStore>();
  auto* save = world().Service<SaveStore>();
  const bool cannotSave =
      (dm && !dm->SavesReachTheFile()) || (save && !save->Writable()) || (prefs && !prefs->Writable());
  std::string text = movedText_;
  if (cannotSave) text += (text.empty() ? "" : "\n") + std::string(kCannotSave);
  // shown_ starts empty, so with nothing to tell the first call already returns here and Box keeps
  // whatever active state it had.
  if (text == shown_) return;
  shown_ = text;
  if (textNotice) textNotice->text = text;
  if (Node* box = node().Find("Box")) box->SetActive(!text.empty());
}
