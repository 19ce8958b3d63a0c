#include "platform/scene/Visual.h"

#include "platform/core/World.h"

void Visual::OnCreate() {
  Registry<Visual>::Add(this);
  bornAt = world().Time();
  registered_ = true;
}

Visual::~Visual() { Visual::OnDestroy(); }

void Visual::OnDestroy() {
  if (registered_) Registry<Visual>::Remove(this);
  registered_ = false;
}
