// Test access to the save store's write path: lets a test stop the process half-way
// through a save, after a given number of keys, to prove that a save is all-or-nothing.
#pragma once

#include <cstddef>
#include <functional>

namespace store::testing {

// Called inside SaveStore::WriteAll after each key is written, before the commit, with the
// number of keys written so far. Pass an empty function to remove it.
void SetAfterKeyWritten(std::function<void(std::size_t keysWritten)> hook);

}  // namespace store::testing
