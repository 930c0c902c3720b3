#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"

namespace dowsel {

using platform::Accessibility;
using platform::AXError;
using platform::Element;

// "success", "invalidUIElement", …, or "error {code}".
std::string axErrorName(AXError code);

// Typed, failure-tolerant reads: one AXUIElementCopyAttributeValue each (axFrame: two).
std::optional<platform::Value> axCopy(Accessibility& ax, const Element& element, std::string_view attribute);
std::pair<std::optional<platform::Value>, AXError> axCopyChecked(Accessibility& ax, const Element& element,
                                                                 std::string_view attribute);
std::optional<std::string> axString(Accessibility& ax, const Element& element, std::string_view attribute);
std::optional<bool> axBool(Accessibility& ax, const Element& element, std::string_view attribute);
std::optional<Element> axElement(Accessibility& ax, const Element& element, std::string_view attribute);
std::vector<Element> axElements(Accessibility& ax, const Element& element, std::string_view attribute);
// The same read, telling a failure apart from an empty list: none when the read failed or gave something else;
// an attribute that is absent (-25205, -25212) is an empty list.
std::optional<std::vector<Element>> axElementsIfReadable(Accessibility& ax, const Element& element,
                                                         std::string_view attribute);
std::optional<platform::Point> axPoint(Accessibility& ax, const Element& element, std::string_view attribute);
std::optional<platform::Size> axSize(Accessibility& ax, const Element& element, std::string_view attribute);
std::optional<platform::Rect> axFrame(Accessibility& ax, const Element& element);

// How an element classifies as a window.
class Standardness {
 public:
  enum class Kind { unreadable, standard, other };
  static Standardness unreadable(AXError code) { return Standardness(Kind::unreadable, code); }
  static Standardness standard() { return Standardness(Kind::standard, 0); }
  static Standardness other() { return Standardness(Kind::other, 0); }

  Kind kind() const { return kind_; }
  AXError error() const { return error_; }  // meaningful for unreadable only
  bool operator==(const Standardness&) const = default;

 private:
  Standardness(Kind kind, AXError error) : kind_(kind), error_(error) {}
  Kind kind_;
  AXError error_;
};

Standardness standardness(Accessibility& ax, const Element& window);
// The same classification, with the subrole's text it read on the way, if it got that far and there was one.
struct WindowClass {
  Standardness standardness;
  std::optional<std::string> subrole;
};
WindowClass classify(Accessibility& ax, const Element& window);
bool isStandardWindow(Accessibility& ax, const Element& window);
bool isAlive(Accessibility& ax, const Element& window);
std::string subroleDescription(Accessibility& ax, const Element& window);   // or "<no subrole>"
std::string subroleDescription(const std::optional<std::string>& subrole);  // of a subrole read already
std::string windowTitle(Accessibility& ax, const Element& window);          // or "<untitled>"

}  // namespace dowsel
