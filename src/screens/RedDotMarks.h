// The main screen's red dots: the dot component and the dots on the tabs and page buttons.
#pragma once

#include "shell/MainScreen.h"

// Run once every page is built (the dots sit on the pages' buttons).
void BuildRedDots(MainScreen& screen, Node& pages);
