// Which builder makes the page behind each tab. Pages of features still to come are absent.
#include <map>

#include "screens/MainScreen.h"

PageBuilder PageFor(const std::string& tabName) {
  static const std::map<std::string, PageBuilder> builders = {
      // {"招募", Build招募Page},
  };
  auto it = builders.find(tabName);
  return it == builders.end() ? nullptr : it->second;
}
