// The tower page and the formation page of the main screen.
#pragma once

class Node;
struct MainScreen;

void Build魔塔Page(Node& page, MainScreen& screen);
void Build布阵Page(Node& page, MainScreen& screen);
