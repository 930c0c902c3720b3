/*
 * Turns an ObjectKey into an opaque Element handle and gets the key back out of one. The handle
 * carries just the key, no pointer into the model, so what it refers to is looked up afresh by
 * Model::resolve.
 */
#include "platform/sim/element_object.h"

#include <functional>
#include <memory>

namespace dowsel::platform::sim {
namespace {

// Holds only its key, so a handle that outlives the desktop is still safe to drop.
class SimElementObject final : public ElementObject {
 public:
  explicit SimElementObject(ObjectKey key) : key_(key) {}

  bool isEqual(const ElementObject& other) const override {
    const auto* sim = dynamic_cast<const SimElementObject*>(&other);
    return sim != nullptr && sim->key_ == key_;
  }
  // The kind is mixed in because pid 5 and window number 5 share an id but are unequal keys.
  std::size_t hashValue() const override {
    return std::hash<std::int64_t>{}(key_.id) ^ (static_cast<std::size_t>(key_.kind) * 0x9e3779b97f4a7c15ULL);
  }
  ObjectKey key() const { return key_; }

 private:
  ObjectKey key_;
};

}  // namespace

Element elementFor(ObjectKey key) { return Element(std::make_shared<const SimElementObject>(key)); }

std::optional<ObjectKey> objectKeyOf(const Element& element) {
  // Casting a pointer makes a foreign element give null here instead of throwing.
  const auto* sim = dynamic_cast<const SimElementObject*>(&element.object());
  if (sim == nullptr) return std::nullopt;
  return sim->key();
}

}  // namespace dowsel::platform::sim
