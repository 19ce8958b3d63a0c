// The general page of the main screen.
#pragma once

class Node;
struct MainScreen;

void Build队伍Page(Node& page, MainScreen& screen);
