#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/element.h"

namespace dowsel::platform {

// Which UI object a handle stands for: a kind of the backend's own and a number. Each backend's Kind is a type of
// its own, so a handle of one backend is never equal to, nor taken for, another's.
template <typename Kind>
struct ElementKey {
  Kind kind{};
  std::int64_t id = 0;
  auto operator<=>(const ElementKey&) const = default;
};

// Holds only its key, so a handle that outlives its backend is still safe to drop.
template <typename Kind>
class KeyedElementObject final : public ElementObject {
 public:
  explicit KeyedElementObject(ElementKey<Kind> key) : key_(key) {}
  bool isEqual(const ElementObject& other) const override {
    const auto* keyed = dynamic_cast<const KeyedElementObject*>(&other);
    return keyed != nullptr && keyed->key_ == key_;
  }
  std::size_t hashValue() const override {
    return std::hash<std::int64_t>{}(key_.id) ^ (static_cast<std::size_t>(key_.kind) * 0x9e3779b97f4a7c15ULL);
  }
  ElementKey<Kind> key() const { return key_; }

 private:
  ElementKey<Kind> key_;
};

// A new handle object on every call, equal to (and hashing like) every other handle of the key.
template <typename Kind>
Element keyedElement(ElementKey<Kind> key) {
  return Element(std::make_shared<const KeyedElementObject<Kind>>(key));
}

// None for a handle that did not come from the backend whose Kind this is.
template <typename Kind>
std::optional<ElementKey<Kind>> elementKeyOf(const Element& element) {
  const auto* keyed = dynamic_cast<const KeyedElementObject<Kind>*>(&element.object());
  if (keyed == nullptr) return std::nullopt;
  return keyed->key();
}

}  // namespace dowsel::platform
