/*
 * Puts text in the widget and switches its node off once the frame times summed since OnShow reach
 * one second.
 */
#include "state/TipsTextCtl.h"

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"

void TipsTextCtl::RefreshUI(const std::string& value) {
  if (textContent) textContent->text = value;
}

void TipsTextCtl::OnShow() { time = 0.0f; }

void TipsTextCtl::OnFrame(float dt) {
  time += dt;
  if (time >= 1.0f) node().SetActive(false);
}
