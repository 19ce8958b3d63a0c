// The item details panel over the whole main screen, with its workshop and assignment
// sub-panels; built once on the canvas, shown by whichever page opens an item.
#pragma once

class Node;
class GoodsCtl;

GoodsCtl& BuildGoodsCtl(Node& canvas);
