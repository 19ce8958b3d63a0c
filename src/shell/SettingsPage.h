// The settings panel and the gear that opens it.
#pragma once

class Node;

// The panel over the whole main screen (canvas), opened by the gear placed in the top bar.
void BuildSettings(Node& canvas, Node& topBar);
