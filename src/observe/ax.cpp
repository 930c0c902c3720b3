/*
 * Reads attributes of accessibility elements as typed optionals and classifies windows from what
 * it reads. Attribute reads go through axCopyChecked, which keeps the error code beside the value;
 * axCopy drops the code, and the typed readers built on axRead also drop a value of the wrong
 * type. Code whose answer depends on which error came back, such as classify and isAlive, uses the
 * checked form. Nothing is cached here, so two calls in a row may see the application in different
 * states.
 */
#include "observe/ax.h"

#include <utility>
#include <variant>

namespace dowsel {
namespace {

// The value of a successful read, when it has the wanted alternative.
template <typename T>
std::optional<T> axRead(Accessibility& ax, const Element& element, std::string_view attribute) {
  std::optional<platform::Value> value = axCopy(ax, element, attribute);
  if (!value) return std::nullopt;
  // get_if gives null when the variant holds another type, so a wrong type ends up as none, just
  // like a failed read.
  if (T* typed = std::get_if<T>(&*value)) return std::move(*typed);
  return std::nullopt;
}

}  // namespace

std::string axErrorName(AXError code) {
  namespace e = platform::axerror;
  switch (code) {
    case e::success:
      return "success";
    case e::invalidUIElement:
      return "invalidUIElement";
    case e::cannotComplete:
      return "cannotComplete";
    case e::attributeUnsupported:
      return "attributeUnsupported";
    case e::notImplemented:
      return "notImplemented";
    case e::apiDisabled:
      return "apiDisabled";
    case e::noValue:
      return "noValue";
    default:
      return "error " + std::to_string(code);
  }
}

// Success alone does not promise a usable value: callers still test the optional and its type
// before using it.
std::pair<std::optional<platform::Value>, AXError> axCopyChecked(Accessibility& ax, const Element& element,
                                                                 std::string_view attribute) {
  platform::AttributeRead read = ax.copyAttributeValue(element, attribute);
  // A value that comes with a failure is never used.
  if (read.error != platform::axerror::success) return {std::nullopt, read.error};
  return {std::move(read.value), read.error};
}

std::optional<platform::Value> axCopy(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axCopyChecked(ax, element, attribute).first;
}

std::optional<std::string> axString(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axRead<std::string>(ax, element, attribute);
}

// An optional that holds false still tests as true, so compare the result with true or false, as
// refreshCloseButton does; none then matches neither.
std::optional<bool> axBool(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axRead<bool>(ax, element, attribute);
}

std::optional<Element> axElement(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axRead<Element>(ax, element, attribute);
}

// A failed read looks like an empty list here; callers that must tell them apart use
// axElementsIfReadable.
std::vector<Element> axElements(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axElementsIfReadable(ax, element, attribute).value_or(std::vector<Element>{});
}

std::optional<std::vector<Element>> axElementsIfReadable(Accessibility& ax, const Element& element,
                                                         std::string_view attribute) {
  auto [value, error] = axCopyChecked(ax, element, attribute);
  // Tested before the value, because an absent attribute also arrives without one and would
  // otherwise be reported as a failed read.
  if (error == platform::axerror::attributeUnsupported || error == platform::axerror::noValue) {
    return std::vector<Element>{};
  }
  if (!value) return std::nullopt;
  if (auto* elements = std::get_if<std::vector<Element>>(&*value)) return std::move(*elements);
  return std::nullopt;
}

std::optional<platform::Point> axPoint(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axRead<platform::Point>(ax, element, attribute);
}

std::optional<platform::Size> axSize(Accessibility& ax, const Element& element, std::string_view attribute) {
  return axRead<platform::Size>(ax, element, attribute);
}

// Position and size come from two separate calls, and the size is not asked for once the position
// has failed. Half a frame is never returned.
std::optional<platform::Rect> axFrame(Accessibility& ax, const Element& element) {
  std::optional<platform::Point> position = axPoint(ax, element, "AXPosition");
  if (!position) return std::nullopt;
  std::optional<platform::Size> size = axSize(ax, element, "AXSize");
  if (!size) return std::nullopt;
  return platform::Rect{*position, *size};
}

// Asks for the role first and for the subrole only when the role is "AXWindow". For example,
// "AXWindow" with "AXDialog" gives other plus the text "AXDialog", while a different role gives
// other with no subrole.
WindowClass classify(Accessibility& ax, const Element& window) {
  auto [role, roleError] = axCopyChecked(ax, window, "AXRole");
  // Unlike for the subrole below, an absent role counts as unreadable, not as an answer.
  if (roleError != platform::axerror::success) return {Standardness::unreadable(roleError), std::nullopt};
  const std::string* roleText = role ? std::get_if<std::string>(&*role) : nullptr;
  // The read succeeded but gave no text, so unreadable carries the success code here: test kind(),
  // not error(), to detect it.
  if (!roleText) return {Standardness::unreadable(platform::axerror::success), std::nullopt};
  if (*roleText != "AXWindow") return {Standardness::other(), std::nullopt};

  auto [subrole, subroleError] = axCopyChecked(ax, window, "AXSubrole");
  // A window without a subrole counts as a standard window.
  if (subroleError == platform::axerror::attributeUnsupported || subroleError == platform::axerror::noValue) {
    return {Standardness::standard(), std::nullopt};
  }
  if (subroleError != platform::axerror::success) return {Standardness::unreadable(subroleError), std::nullopt};
  std::string* subroleText = subrole ? std::get_if<std::string>(&*subrole) : nullptr;
  if (!subroleText) return {Standardness::unreadable(platform::axerror::success), std::nullopt};
  // Settled before the return, which moves the text out.
  const Standardness kind = *subroleText == "AXStandardWindow" ? Standardness::standard() : Standardness::other();
  return {kind, std::move(*subroleText)};
}

Standardness standardness(Accessibility& ax, const Element& window) { return classify(ax, window).standardness; }

// False also covers a window that could not be read, so it does not prove that the window is of
// another kind.
bool isStandardWindow(Accessibility& ax, const Element& window) {
  return standardness(ax, window).kind() == Standardness::Kind::standard;
}

// Only invalidUIElement counts as gone. Other failures, such as cannotComplete, leave the window
// alive, so true means no more than "not known to be gone".
bool isAlive(Accessibility& ax, const Element& window) {
  return axCopyChecked(ax, window, "AXRole").second != platform::axerror::invalidUIElement;
}

std::string subroleDescription(Accessibility& ax, const Element& window) {
  return subroleDescription(axString(ax, window, "AXSubrole"));
}

std::string subroleDescription(const std::optional<std::string>& subrole) { return subrole.value_or("<no subrole>"); }

std::string windowTitle(Accessibility& ax, const Element& window) {
  std::optional<std::string> title = axString(ax, window, "AXTitle");
  return title && !title->empty() ? std::move(*title) : "<untitled>";
}

}  // namespace dowsel
