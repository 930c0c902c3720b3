/*
 * Works out attribute values straight from the model's records. modelAnswer picks a function by
 * the kind of object, and that function compares the attribute name; a name it does not know gives
 * attributeUnsupported. Related objects are returned as elements made from their keys, so a caller
 * can read them in turn.
 */
#include "platform/sim/attribute_answers.h"

#include <string>
#include <vector>

namespace dowsel::platform::sim {
namespace {

const AttributeRead unsupported{axerror::attributeUnsupported, std::nullopt};

AttributeRead answer(Value value) { return {axerror::success, std::move(value)}; }

AttributeRead applicationAnswer(const AppRecord& app, std::string_view attribute) {
  if (attribute == "AXWindows") {
    // Front to back: the most recently opened first.
    std::vector<Element> windows;
    // The list is stored with the front window last, hence the reverse walk: A, B, C is answered
    // as C, B, A.
    for (auto it = app.windows.rbegin(); it != app.windows.rend(); ++it) windows.push_back(elementFor((*it)->key()));
    return answer(std::move(windows));
  }
  if (attribute == "AXRole") return answer(std::string("AXApplication"));
  if (attribute == "AXTitle") {
    // A missing name is noValue, not attributeUnsupported: the attribute exists but has nothing in
    // it.
    if (!app.spec.name) return {axerror::noValue, std::nullopt};
    return answer(*app.spec.name);
  }
  return unsupported;
}

AttributeRead windowAnswer(const WindowRecord& window, std::string_view attribute) {
  // Disabled and frameless buttons count as present; their difference shows only when the button
  // itself is read.
  const bool hasCloseButton = window.spec.closeButton != CloseButtonKind::none;
  const ObjectKey closeButton{ObjectKind::closeButton, window.closeButtonObject};
  if (attribute == "AXRole") return answer(window.spec.role);
  if (attribute == "AXSubrole") return window.spec.subrole ? answer(*window.spec.subrole) : unsupported;
  if (attribute == "AXTitle") return answer(window.spec.title);
  if (attribute == "AXCloseButton") return hasCloseButton ? answer(elementFor(closeButton)) : unsupported;
  if (attribute == "AXChildren") {
    std::vector<Element> children;
    // The close button, if there is one, precedes the sheets, which keep the order of the window's
    // list.
    if (hasCloseButton) children.push_back(elementFor(closeButton));
    for (std::int64_t sheet : window.sheets) children.push_back(elementFor({ObjectKind::sheet, sheet}));
    return answer(std::move(children));
  }
  if (attribute == "AXPosition") return answer(window.frame.origin);
  if (attribute == "AXSize") return answer(window.frame.size);
  return unsupported;
}

// A close button has no record of its own, so it is answered from the window that carries it.
AttributeRead closeButtonAnswer(const WindowRecord& window, std::string_view attribute) {
  const Rect frame = window.closeButtonFrame();
  if (attribute == "AXRole") return answer(std::string("AXButton"));
  if (attribute == "AXSubrole") return answer(std::string("AXCloseButton"));
  if (attribute == "AXEnabled") return answer(window.spec.closeButton != CloseButtonKind::disabled);
  if (attribute == "AXPosition") {
    // A button without a frame does not expose its position at all; its size still reads.
    if (window.spec.closeButton == CloseButtonKind::noFrame) return unsupported;
    return answer(frame.origin);
  }
  if (attribute == "AXSize") return answer(frame.size);
  return unsupported;
}

}  // namespace

// The object must already have passed the reach check: app and window are dereferenced here
// without a null test. A sheet answers its role and nothing else.
AttributeRead modelAnswer(const Resolved& object, std::string_view attribute) {
  switch (object.key.kind) {
    case ObjectKind::application:
      return applicationAnswer(*object.app, attribute);
    case ObjectKind::window:
      return windowAnswer(*object.window, attribute);
    case ObjectKind::closeButton:
      return closeButtonAnswer(*object.window, attribute);
    case ObjectKind::sheet:
      return attribute == "AXRole" ? answer(std::string("AXSheet")) : unsupported;
  }
  return unsupported;
}

}  // namespace dowsel::platform::sim
