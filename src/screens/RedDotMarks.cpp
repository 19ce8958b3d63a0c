// Where the main screen's red dots sit: on the tabs, and on the buttons inside each page that
// do what the dot calls for. The conditions read the shown general or legion at the moment
// they are asked, so paging moves the dots with it.
#include "screens/RedDotMarks.h"

#include <string>

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "roster/TeamCtl.h"
#include "roster/TeamUpgrade.h"
#include "roster/军团Ctl.h"
#include "roster/军团Upgrade.h"
#include "roster/军团品阶.h"
#include "roster/招募Ctl.h"
#include "shell/BottomCtl.h"
#include "shell/RedDotCtl.h"
#include "state/GameManager.h"

namespace {

// The dots of the unit at index, or none when the index is outside the roster.
UnitDots At(const std::vector<UnitDots>& units, int index) {
  // The shown index and the dots are kept separately and may disagree for a while. With three
  // units, index 3 or -1 gives empty dots instead of reading outside the vector.
  return index >= 0 && static_cast<std::size_t>(index) < units.size() ? units[static_cast<std::size_t>(index)]
                                                                        : UnitDots{};
}

// The member pointer selects the generals' or the legions' dots, so one function serves both
// pages. Both arrows get the same condition: a dot there tells that another unit wants attention,
// not in which direction it lies.
void MarkPaging(RedDotCtl& dots, Button* left, Button* right, std::vector<UnitDots> RedDots::*units,
                const int* shown) {
  for (Button* b : {left, right})
    if (b) dots.Mark(b->node(), [units, shown](const RedDots& d) { return RedDots::AnyOther(d.*units, *shown); });
}

void MarkTeam(RedDotCtl& dots, TeamCtl& team) {
  // The address is captured, not the value, so each evaluation sees the unit shown at that time.
  // The conditions keep it after this function returns, so the page must live as long as they are
  // used.
  const int* shown = &team.currentIndex武将;
  if (TeamUpgrade* up = team.teamUpgrade) {
    // All the rows share one condition, since the unspent points are not tied to an attribute. A
    // missing row, or one without an Add child, is passed over.
    for (Node* row : up->list点数分配)
      if (Node* add = row ? row->Find("Add") : nullptr)
        dots.Mark(*add, [shown](const RedDots& d) { return At(d.generals, *shown).points; });
    if (up->btMoney) dots.Mark(up->btMoney->node(), [shown](const RedDots& d) { return At(d.generals, *shown).levelUp; });
  }
  MarkPaging(dots, team.btLeft, team.btRight, &RedDots::generals, shown);
}

void MarkLegions(RedDotCtl& dots, 军团Ctl& legions) {
  const int* shown = &legions.currentIndex军团;
  if (军团Upgrade* up = legions.upgrade军团; up && up->btMoney)
    dots.Mark(up->btMoney->node(), [shown](const RedDots& d) { return At(d.legions, *shown).levelUp; });
  // Silver and gems have separate flags, so one grade button can carry a dot while the other does
  // not.
  if (军团品阶* grade = legions.军团品阶) {
    if (grade->btMoney)
      dots.Mark(grade->btMoney->node(), [shown](const RedDots& d) { return At(d.legions, *shown).gradeMoney; });
    if (grade->btGem)
      dots.Mark(grade->btGem->node(), [shown](const RedDots& d) { return At(d.legions, *shown).gradeGem; });
  }
  MarkPaging(dots, legions.btLeft, legions.btRight, &RedDots::legions, shown);
}

// Buttons and flags are matched by position: the button at index 2 reads flag 2. Both lists must
// therefore keep the same order.
void MarkRecruits(RedDotCtl& dots, const std::vector<Button*>& buttons, std::vector<bool> RedDots::*affordable) {
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i])
      dots.Mark(buttons[i]->node(), [affordable, i](const RedDots& d) {
        const auto& flags = d.*affordable;
        // A flag list shorter than the button list, or still empty, gives no dot for the remaining
        // buttons.
        return i < flags.size() && flags[i];
      });
}

// Tabs not named here, such as 魔塔 and 福利, get an empty condition. BuildRedDots tests for that and
// places no dot on them.
RedDotCtl::Condition TabCondition(const std::string& tab) {
  if (tab == "队伍") return [](const RedDots& d) { return d.AnyGeneral(); };
  if (tab == "军团") return [](const RedDots& d) { return d.AnyLegion(); };
  if (tab == "招募") return [](const RedDots& d) { return d.AnyRecruit(); };
  if (tab == "背包") return [](const RedDots& d) { return d.bag; };
  if (tab == "VIP") return [](const RedDots& d) { return d.AnyVip(); };
  return nullptr;
}

}  // namespace

void BuildRedDots(MainScreen& screen, Node& pages) {
  auto& dots = screen.canvas.AddChild("RedDotCtl").Add<RedDotCtl>();
  dots.bagPage = pages.Find("背包");
  for (Toggle* tab : screen.bottom.listToggle)
    if (tab)
      if (auto when = TabCondition(tab->node().name)) dots.Mark(tab->node(), std::move(when));
  if (TeamCtl* team = screen.pages.team) MarkTeam(dots, *team);
  if (军团Ctl* legions = screen.pages.legions) MarkLegions(dots, *legions);
  // The recruitment component is taken from its page node, found by the tab's name, whereas the
  // general and legion pages come from the screen record. If the page or its component is absent,
  // its dots are left out.
  if (Node* page = pages.Find("招募"))
    if (auto* recruit = page->Get<招募Ctl>()) {
      MarkRecruits(dots, recruit->list武将, &RedDots::recruitGenerals);
      MarkRecruits(dots, recruit->list军团, &RedDots::recruitLegions);
    }
}
