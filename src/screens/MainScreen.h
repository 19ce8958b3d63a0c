// What each page of the main screen is built with.
//
// The main screen has a top bar, a page area and the tab bar. Each tab shows one page: a
// node that fills the page area (1920 x 820 below the 120-high top bar and above the
// 140-high tab bar) and is active exactly while its tab is on. A page builder adds its
// widgets and components under that node and wires them to the coordinator.
#pragma once

#include <string>

class World;
class Config;
class Sprites;
class Node;
class GameManager;
class BottomCtl;

struct MainScreen {
  World& world;
  const Config& config;
  Sprites& sprites;
  GameManager& gameManager;
  BottomCtl& bottom;
  Node& canvas;  // the main screen's top-level interface node; overlays go here
};

using PageBuilder = void (*)(Node& page, MainScreen& screen);

// The builder of the page behind a tab, or nullptr while that page is not built yet (the
// page then shows its tab's name as a title).
PageBuilder PageFor(const std::string& tabName);

// The nine tabs, in order.
inline constexpr const char* kTabNames[] = {"魔塔", "布阵", "队伍", "军团", "招募", "背包", "VIP", "福利", "排行榜"};
