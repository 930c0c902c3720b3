/*
 * Wraps an ObjectKey in an immutable shared object, so that two elements made separately for one
 * key compare equal and hash alike; objectKeyOf takes the key out again.
 */
#include "platform/x11/element_object.h"

#include <functional>
#include <memory>

namespace dowsel::platform::x11 {
namespace {

class X11ElementObject final : public ElementObject {
 public:
  explicit X11ElementObject(ObjectKey key) : key_(key) {}
  bool isEqual(const ElementObject& other) const override {
    const auto* x11 = dynamic_cast<const X11ElementObject*>(&other);
    return x11 != nullptr && x11->key_ == key_;
  }
  std::size_t hashValue() const override {
    // A window and its close button share one id, so the kind is mixed in to set their hashes
    // apart.
    return std::hash<std::int64_t>{}(key_.id) ^ (static_cast<std::size_t>(key_.kind) * 0x9e3779b97f4a7c15ULL);
  }
  ObjectKey key() const { return key_; }

 private:
  ObjectKey key_;
};

}  // namespace

Element elementFor(ObjectKey key) { return Element(std::make_shared<const X11ElementObject>(key)); }

std::optional<ObjectKey> objectKeyOf(const Element& element) {
  const auto* x11 = dynamic_cast<const X11ElementObject*>(&element.object());
  if (x11 == nullptr) return std::nullopt;
  return x11->key();
}

}  // namespace dowsel::platform::x11
