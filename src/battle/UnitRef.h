// A reference to a battle unit that reads empty once the unit is destroyed: targets, the
// side lists and the followed general all outlive the units they name.
#pragma once

#if __has_include("platform/core/Handle.h")
#include "platform/core/Handle.h"
#include "platform/core/Node.h"

class ChaCtl;
using UnitRef = Handle<ChaCtl>;
UnitRef RefOf(const ChaCtl& c);

#else
#include <cstdint>
#include <unordered_map>

class ChaCtl;

// Units by serial number; a unit enters when created and leaves when destroyed.
struct UnitRegistry {
  static std::unordered_map<std::uint64_t, ChaCtl*>& Live() {
    static std::unordered_map<std::uint64_t, ChaCtl*> live;
    return live;
  }
  static std::uint64_t Next() {
    static std::uint64_t next = 0;
    return ++next;
  }
};

class UnitRef {
 public:
  UnitRef() = default;
  explicit UnitRef(std::uint64_t serial) : serial_(serial) {}
  ChaCtl* Get() const {
    if (!serial_) return nullptr;
    auto it = UnitRegistry::Live().find(serial_);
    return it == UnitRegistry::Live().end() ? nullptr : it->second;
  }
  explicit operator bool() const { return Get() != nullptr; }
  ChaCtl* operator->() const { return Get(); }
  void Reset() { serial_ = 0; }
  bool operator==(const UnitRef& o) const { return serial_ == o.serial_; }

 private:
  std::uint64_t serial_ = 0;
};
UnitRef RefOf(const ChaCtl& c);
#define LEGIONS_UNIT_REGISTRY 1
#endif
