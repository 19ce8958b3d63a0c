// The recruitment page: the general buttons on top, the legion buttons below, and the
// information panel of the chosen candidate on the right.
#include "roster/RecruitPage.h"

#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Sprites.h"
#include "roster/RecruitRules.h"
#include "roster/招募Ctl.h"
#include "shell/MainScreen.h"
#include "state/Content.h"
#include "state/PriceTint.h"

namespace {

constexpr glm::vec2 kCandidateSize{190, 196};
constexpr float kCandidateGap = 20.0f;

// A candidate button named after the candidate: its picture, its name and the hidden
// "Image已选择" mark that shows once it is recruited.
Button& CandidateButton(Node& parent, const std::string& name, glm::vec2 position) {
  Node& n = ui::Box(parent, name, {position, kCandidateSize});
  n.Add<Image>().color = ui::palette::PanelLight;
  auto& button = n.Add<Button>();
  ui::Picture(n, "Portrait", name, {{35, 12}, {120, 120}});
  ui::Label(n, "Text", name, {{0, 140}, {kCandidateSize.x, 46}}, 30.0f, Align::Centre);
  // A banner across the picture, bright enough to read on the dimmed, disabled button.
  Image& mark = ui::Panel(n, "Image已选择", {{0, 46}, {kCandidateSize.x, 56}}, Color{0.75f, 0.12f, 0.10f, 1});
  mark.blocksInput = false;
  ui::Label(mark.node(), "Text", "已招募", {{0, 0}, {kCandidateSize.x, 56}}, 36.0f, Align::Centre, Colors::White);
  mark.node().SetActive(false);
  return button;
}

glm::vec2 CandidateAt(int column, float y) { return {40 + column * (kCandidateSize.x + kCandidateGap), y}; }

void BuildInfoPanel(Node& page, 招募Ctl& ctl) {
  // Seen while no candidate is chosen; the information panel covers it.
  ui::Label(page, "Hint", "选择武将或军团查看详情", {{1240, 360}, {640, 60}}, 32.0f, Align::Centre,
            ui::palette::TextDim);

  // Opaque, so the hint beneath does not show through.
  Node& panel = ui::Panel(page, "PanelInfo", {{1240, 24}, {640, 772}}, Color{0.18f, 0.15f, 0.12f, 1}).node();
  ctl.panelInfo = &panel;
  ctl.textName = &ui::Label(panel, "TextName", "", {{0, 22}, {640, 60}}, 44.0f, Align::Centre, ui::palette::Gold);
  ctl.btClose = &ui::MakeButton(panel, "BtClose", "关闭", {{520, 16}, {104, 60}}, ui::palette::ButtonAlt, 28.0f);

  Text** lines[] = {&ctl.textHp成长,     &ctl.textAt成长,    &ctl.textDf成长, &ctl.textAttackSpeed,
                    &ctl.textAttackDistance, &ctl.textMoveSpeed, &ctl.text特殊属性, &ctl.text定位};
  const char* names[] = {"TextHp成长",         "TextAt成长",    "TextDf成长",   "TextAttackSpeed",
                         "TextAttackDistance", "TextMoveSpeed", "Text特殊属性", "Text定位"};
  float y = 104;
  for (int i = 0; i < 8; ++i) {
    *lines[i] = &ui::Label(panel, names[i], "", {{60, y}, {540, 48}}, 32.0f);
    y += 54;
  }
  ctl.textMoney = &ui::Label(panel, "TextMoney", "", {{60, 552}, {300, 70}}, 32.0f, Align::Left, ui::palette::Gold);
  ctl.btMoney = &ui::MakeButton(panel, "BtMoney", "银两招募", {{380, 552}, {220, 70}}, ui::palette::Button, 32.0f);
  ctl.textGem = &ui::Label(panel, "TextGem", "", {{60, 650}, {300, 70}}, 32.0f, Align::Left, ui::palette::Gold);
  PriceTint::Attach(*ctl.textMoney, [&ctl] { return ctl.money; }, false);
  PriceTint::Attach(*ctl.textGem, [&ctl] { return ctl.gem; }, true);
  ctl.btGem = &ui::MakeButton(panel, "BtGem", "宝石招募", {{380, 650}, {220, 70}}, ui::palette::ButtonAlt, 32.0f);
  panel.SetActive(false);
}

}  // namespace

void Build招募Page(Node& page, MainScreen& screen) {
  auto& ctl = page.Add<招募Ctl>();

  ui::Label(page, "Title武将", "武将", {{40, 16}, {400, 56}}, 38.0f, Align::Left, ui::palette::Gold);
  const Content* content = page.world().Service<Content>();
  const Config* config = page.world().Service<Config>();
  // Entries marked for developers come only with the developer keys (and after the others,
  // so a button's position is still its template's).
  const bool developer = config && config->GetBool("developer.developer_keys", false);
  int column = 0;
  if (content)
    for (const GeneralKind& g : content->generals)
      ctl.list武将.push_back(&CandidateButton(page, g.name, CandidateAt(column++, 76)));

  ui::Label(page, "Title军团", "军团", {{40, 290}, {400, 56}}, 38.0f, Align::Left, ui::palette::Gold);
  int i = 0;
  for (const LegionKind* l : content ? content->RecruitableLegions(developer) : std::vector<const LegionKind*>{}) {
    const float y = i < 5 ? 350.0f : 350.0f + kCandidateSize.y + kCandidateGap;
    ctl.list军团.push_back(&CandidateButton(page, l->name, CandidateAt(i % 5, y)));
    ++i;
  }

  BuildInfoPanel(page, ctl);
}
