// The VIP page of the main screen: rewarded videos and the VIP rows.
#pragma once

class Node;
struct MainScreen;

void BuildVipPage(Node& page, MainScreen& screen);
