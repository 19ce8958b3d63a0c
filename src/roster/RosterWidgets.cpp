/*
 * Builds the panels, texts and slots of the roster pages under a given parent. The builders hand
 * back pointers or references to the widgets, with most texts still empty, and the page's
 * controllers fill them later. No state is kept between calls, so the caller must store what is
 * returned.
 */
#include "roster/RosterWidgets.h"

namespace rosterui {

namespace {
// The slot labels, by slot (= attribute index of the items that fit).
const char* kSlotLabels[9] = {"腰带", "武器", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};
constexpr float kPanelTop = 30.0f;
constexpr float kPanelHeight = 760.0f;
}  // namespace

Node& TitledPanel(Node& parent, const std::string& name, const std::string& title, const ui::Place& p) {
  Node& panel = ui::Panel(parent, name, p).node();
  ui::Label(panel, "Title", title, {{0, 14}, {p.size.x, 50}}, 34.0f, Align::Centre, ui::palette::Gold);
  return panel;
}

PortraitColumn BuildPortraitColumn(Node& parent, float x) {
  PortraitColumn c;
  c.panel = &ui::Panel(parent, "Portrait", {{x, kPanelTop}, {440, kPanelHeight}}).node();
  c.textName = &ui::Label(*c.panel, "TextName", "", {{0, 24}, {440, 60}}, 44.0f, Align::Centre, ui::palette::Gold);
  c.imageIcon = &ui::Picture(*c.panel, "ImageIcon", "", {{90, 100}, {260, 260}});
  c.btLeft = &ui::MakeButton(*c.panel, "BtLeft", "<", {{10, 180}, {70, 100}}, ui::palette::ButtonAlt, 44.0f);
  c.btRight = &ui::MakeButton(*c.panel, "BtRight", ">", {{360, 180}, {70, 100}}, ui::palette::ButtonAlt, 44.0f);
  return c;
}

AttributeTexts BuildAttributePanel(Node& parent, float x, bool withSpecial) {
  AttributeTexts a;
  a.panel = &TitledPanel(parent, "Attribute", "属性", {{x, kPanelTop}, {420, kPanelHeight}});
  a.textLevel = &ui::Label(*a.panel, "TextLevel", "", {{40, 76}, {340, 44}}, 32.0f, Align::Left, ui::palette::Gold);
  float y = 128;
  // Position k in the list is what TeamAttribute pairs with total k, so the rows must be added in
  // this order. Nine rows of 44 from 128 end at 524; the gap of 12 puts the speed line at 536 and
  // the next two at 582 and 628.
  for (int k = 0; k < 9; ++k) {
    a.listTextAttribute.push_back(&ui::Label(*a.panel, "Attribute" + std::to_string(k), "", {{40, y}, {340, 42}}, 30.0f));
    y += 44;
  }
  y += 12;
  a.text攻速 = &ui::Label(*a.panel, "Text攻速", "", {{40, y}, {340, 42}}, 30.0f);
  a.text攻距 = &ui::Label(*a.panel, "Text攻距", "", {{40, y + 46}, {340, 42}}, 30.0f);
  if (withSpecial) a.text特殊 = &ui::Label(*a.panel, "Text特殊", "", {{40, y + 92}, {340, 42}}, 30.0f);
  return a;
}

// Icon starts hidden, so an empty slot shows its label. Grade is a child of Icon and therefore
// hides and shows with it.
Button& BuildSlot(Node& parent, const std::string& name, const std::string& label, glm::vec2 position) {
  Node& slot = ui::Box(parent, name, {position, {120, 120}});
  slot.Add<Image>().color = ui::palette::PanelLight;
  auto& button = slot.Add<Button>();
  auto& text = ui::Fill(slot, "Text").Add<Text>();
  text.text = label;
  text.fontSize = 28.0f;
  text.color = ui::palette::TextDim;
  Node& icon = ui::Fill(slot, "Icon", 6.0f);
  auto& picture = icon.Add<Image>();
  // The picture covers nearly the whole slot, so it must let clicks through to the button beneath.
  picture.blocksInput = false;
  ui::Picture(icon, "Grade", "", {{-2, 2}, {38, 38}, {1, 0}, {1, 0}});
  icon.SetActive(false);
  return button;
}

std::vector<Button*> BuildEquipGrid(Node& parent, glm::vec2 origin) {
  std::vector<Button*> slots;
  for (int i = 0; i < 9; ++i) {
    // Slot 5 is column 2, row 1, so it lies at (272, 136) from the origin. The step of 136 leaves
    // 16 between slots of 120.
    glm::vec2 at = origin + glm::vec2((i % 3) * 136.0f, (i / 3) * 136.0f);
    slots.push_back(&BuildSlot(parent, "Equip" + std::to_string(i), kSlotLabels[i], at));
  }
  return slots;
}

}  // namespace rosterui
