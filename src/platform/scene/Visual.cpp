#include "platform/scene/Visual.h"

void Visual::OnCreate() {
  Registry<Visual>::Add(this);
  registered_ = true;
}

Visual::~Visual() { Visual::OnDestroy(); }

void Visual::OnDestroy() {
  if (registered_) Registry<Visual>::Remove(this);
  registered_ = false;
}
