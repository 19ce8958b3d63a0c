// The tabs of the main screen and the builder of the page behind each.
#pragma once

#include <string>

#include "shell/MainScreen.h"

// The builder of the page behind a tab, or nullptr while that page is not built yet (the
// page then shows its tab's name as a title).
PageBuilder PageFor(const std::string& tabName);

// The nine tabs, in order.
inline constexpr const char* kTabNames[] = {"魔塔", "布阵", "队伍", "军团", "招募", "背包", "VIP", "福利", "排行榜"};
