// Widget groups shared by the general and legion pages: the portrait column, the attribute
// panel and the equipment slots.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Layout.h"
#include "shell/BottomCtl.h"

namespace rosterui {

struct PortraitColumn {
  Node* panel = nullptr;
  Text* textName = nullptr;
  Image* imageIcon = nullptr;
  Button* btLeft = nullptr;
  Button* btRight = nullptr;
};
// The name, picture and paging arrows, in a panel of 440 x 760 at x.
PortraitColumn BuildPortraitColumn(Node& parent, float x);

// A roster page and the tab bar: its own tab opens it without its mode strip (the add or
// choice strip another page asked for); any other tab leaves it.
template <class Ctl>
void FollowTabBar(BottomCtl& bottom, Ctl& ctl, const std::string& ownTab) {
  bottom.onTabOn.push_back([&ctl, ownTab](const std::string& tab) {
    if (tab == ownTab)
      ctl.Refresh添加Panel(ownTab, 0);
    else
      ctl.Hide();
  });
}

// The frame of a roster page: an opaque background (in legion-choice mode the legion page
// stands over the general page), the content node the controller hides when its roster is
// empty, and the portrait column whose widgets the controller takes. Returns the content.
template <class Ctl>
Node& BuildRosterPageFrame(Node& page, Ctl& ctl, PortraitColumn& portrait) {
  ui::Overlay(page, "Background", Color{0.07f, 0.06f, 0.05f, 1.0f});
  Node& content = ui::Fill(page, "Content");
  ctl.panelContent = &content;
  portrait = BuildPortraitColumn(content, 40);
  ctl.textName = portrait.textName;
  ctl.imageIcon = portrait.imageIcon;
  ctl.btLeft = portrait.btLeft;
  ctl.btRight = portrait.btRight;
  return content;
}

struct AttributeTexts {
  Node* panel = nullptr;
  Text* textLevel = nullptr;
  std::vector<Text*> listTextAttribute;
  Text* text攻速 = nullptr;
  Text* text攻距 = nullptr;
  Text* text特殊 = nullptr;  // only with withSpecial
};
AttributeTexts BuildAttributePanel(Node& parent, float x, bool withSpecial);

// A slot: a button with a child "Text" (label) and a child "Icon" (hidden) holding "Grade".
Button& BuildSlot(Node& parent, const std::string& name, const std::string& label, glm::vec2 position);
// The nine equipment slots, 3 x 3, at (x, y) inside parent.
std::vector<Button*> BuildEquipGrid(Node& parent, glm::vec2 origin);

// A titled panel.
Node& TitledPanel(Node& parent, const std::string& name, const std::string& title, const ui::Place& p);

}  // namespace rosterui
