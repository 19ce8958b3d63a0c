/*
 * Shows a short text by activating the Box of the live instance, which a countdown in OnFrame
 * hides again.
 */
#include "state/FeedbackCtl.h"

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"

FeedbackCtl* FeedbackCtl::Instance = nullptr;

void FeedbackCtl::Show(const std::string& text) {
  FeedbackCtl* f = Instance;
  if (!f) return;
  if (f->textContent) f->textContent->text = text;
  // Restarted on each call: a second text shown at 1.0 s stays until about 2.5 s.
  f->shownFor = kSeconds;
  if (Node* box = f->node().Find("Box")) box->SetActive(true);
}

void FeedbackCtl::OnCreate() { Instance = this; }

void FeedbackCtl::OnFrame(float dt) {
  if (shownFor <= 0.0f) return;
  shownFor -= dt;
  if (shownFor <= 0.0f)
    if (Node* box = node().Find("Box")) box->SetActive(false);
}

void FeedbackCtl::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
