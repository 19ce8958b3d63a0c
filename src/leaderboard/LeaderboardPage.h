// The leaderboard page of the main screen.
#pragma once

class Node;
struct MainScreen;

void Build排行榜Page(Node& page, MainScreen& screen);
