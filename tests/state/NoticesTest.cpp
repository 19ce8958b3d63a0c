// Change notices: who hears what, in which order, and that a destroyed panel hears nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "state/Notices.h"
#include "state/Records.h"

namespace {

class Panel : public Component {
  LEGIONS_COMPONENT(Panel)
};

struct NoticesTest : ::testing::Test {
  World world;
  Notices notices;
  std::vector<std::string> heard;

  Panel& MakePanel(const std::string& name) { return world.CreateRoot(name).Add<Panel>(); }
  // Writes each notice as "who:kind", so a Bag notice with index 7 heard by "top" becomes
  // "top:bag7". Money is the fallback label for a notice that is neither Bag nor carries a unit.
  // The name is captured by copy because callers pass temporaries.
  void Hear(Change what, Panel& p, const std::string& who) {
    notices.Listen(what, p, [this, who](const Notice& n) {
      heard.push_back(who + (n.what == Change::Bag ? ":bag" + std::to_string(n.bagIndex) : n.unit ? ":unit" : ":money"));
    });
  }
};

TEST_F(NoticesTest, EachListenerHearsItsKindInTheOrderItStartedListening) {
  Panel& top = MakePanel("top");
  Panel& bag = MakePanel("bag");
  Hear(Change::Bag, bag, "bag");
  Hear(Change::Money, top, "top");
  Hear(Change::Bag, top, "top");
  DataCha general;

  notices.Send(Notice::Bag(7));
  notices.Send(Notice::Money());
  // Nobody listens for units here, so this notice must add nothing to the list.
  notices.Send(Notice::Unit(general));
  // "bag" comes before "top" although its panel was created second: the order of the Listen calls
  // decides, not the order of creation.
  EXPECT_EQ(heard, (std::vector<std::string>{"bag:bag7", "top:bag7", "top:money"}));
}

TEST_F(NoticesTest, APanelThatIsDestroyedOrHiddenKeepsItsPlace) {
  Panel& shown = MakePanel("shown");
  Panel& hidden = MakePanel("hidden");
  Panel& gone = MakePanel("gone");
  hidden.node().SetActive(false);
  Hear(Change::Money, gone, "gone");
  Hear(Change::Money, hidden, "hidden");
  Hear(Change::Money, shown, "shown");
  // The first listener in line goes away after it registered, so the two behind it must still be
  // reached in their old order.
  world.Destroy(gone.node());

  notices.Send(Notice::Money());
  EXPECT_EQ(heard, (std::vector<std::string>{"hidden:money", "shown:money"}));
  EXPECT_EQ(notices.LiveListeners(), 2u);
}

TEST_F(NoticesTest, ListeningOrSendingFromAListenerWaitsForTheRightTurn) {
  Panel& a = MakePanel("a");
  Panel& b = MakePanel("b");
  notices.Listen(Change::Money, a, [&](const Notice&) {
    heard.push_back("a");
    // True only during the first money notice. By the second, the list already holds three
    // entries, so "late" is not registered twice and no second bag notice goes out.
    if (heard.size() == 1) {
      Hear(Change::Money, b, "late");     // hears the next money notice, not this one
      notices.Send(Notice::Bag(1));       // a notice of another kind, sent at once
    }
  });
  Hear(Change::Bag, b, "b");

  notices.Send(Notice::Money());
  // "b:bag1" is recorded while a's callback is still running, before the outer Send returns.
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b:bag1"}));
  notices.Send(Notice::Money());
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b:bag1", "a", "late:money"}));
}

}  // namespace
