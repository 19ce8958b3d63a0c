/*
 * Registers a Visual on creation and removes it once, whether OnDestroy or the destructor comes
 * first.
 */
#include "platform/scene/Visual.h"

#include "platform/core/World.h"

void Visual::OnCreate() {
  Registry<Visual>::Add(world(), this);
  bornAt = world().Time();
  registered_ = true;
}

Visual::~Visual() { Visual::OnDestroy(); }

void Visual::OnDestroy() {
  if (registered_) Registry<Visual>::Remove(world(), this);
  registered_ = false;
}
