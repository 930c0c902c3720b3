#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/geometry.h"

namespace dowsel::platform {

// The backend's object behind an element handle. Backends subclass it.
class ElementObject {
 public:
  virtual ~ElementObject() = default;
  virtual bool isEqual(const ElementObject& other) const = 0;  // CFEqual
  virtual std::size_t hashValue() const = 0;                   // CFHash
};

// A reference-counted handle of one UI object. Two handles of the same object are different
// handle objects; compare them only with elementsEqual (never by address).
class Element {
 public:
  explicit Element(std::shared_ptr<const ElementObject> object) : object_(std::move(object)) {}
  const ElementObject& object() const { return *object_; }

 private:
  std::shared_ptr<const ElementObject> object_;
};

inline bool elementsEqual(const Element& a, const Element& b) { return a.object().isEqual(b.object()); }
inline std::size_t elementHash(const Element& e) { return e.object().hashValue(); }

// A value of a type the program never interprets (a number where a text was expected, say).
struct OtherValue {
  std::string typeName;
};

// An attribute value. Point and Size are the two kinds of accessibility value (AXValue) the program reads.
using Value = std::variant<std::string, bool, double, Element, std::vector<Element>, Point, Size, OtherValue>;

}  // namespace dowsel::platform
