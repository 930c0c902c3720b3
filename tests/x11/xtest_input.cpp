/*
 * Makes the X server behave as if real keys and buttons were used, through the XTEST extension.
 * Names become keysyms, keycode() finds the key that carries one in the server's mapping, and
 * fake() queues the event. All key codes of a call are found before its first key event, so a
 * missing key throws with none of them pressed. The move, press, release and click actions end in
 * sync(): the server has then handled the input, though clients may not have reacted.
 * pressButton() leaves its button and modifiers down until releaseButton() is given the same ones.
 */
#include "xtest_input.h"

#include <xcb/xtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

namespace dowsel::testing::x11 {

namespace {

// The keysyms the tests name; a single letter or digit is its own keysym (Latin-1).
std::optional<uint32_t> keysym(const std::string& name) {
  static const std::pair<const char*, uint32_t> named[] = {
      {"Shift_L", 0xffe1}, {"Control_L", 0xffe3}, {"Alt_L", 0xffe9}, {"Super_L", 0xffeb},
      {"Escape", 0xff1b},  {"Return", 0xff0d},    {"Tab", 0xff09},   {"space", 0x20},
  };
  for (const auto& [n, value] : named)
    if (name == n) return value;
  // "A" and "a" both give 0x61: the name stands for the key, and no Shift is implied.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(name[0])));
  if (name.size() >= 2 && name[0] == 'F') {
    // "F5" gives 0xffbe + 4 = 0xffc2. Text without a number makes atoi return 0, which the range
    // check refuses.
    int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) return 0xffbe + static_cast<uint32_t>(n - 1);
  }
  return std::nullopt;
}

// Each name returned here must be in keysym()'s table, since modifiers() dereferences the result
// without a check.
const char* keysymName(Modifier modifier) {
  switch (modifier) {
    case Modifier::shift:
      return "Shift_L";
    case Modifier::control:
      return "Control_L";
    case Modifier::alt:
      return "Alt_L";
    case Modifier::super:
      return "Super_L";
  }
  return "";
}

}  // namespace

// These words are not key names: keysym() knows "Shift_L" but not "Shift".
std::string_view name(Modifier modifier) {
  switch (modifier) {
    case Modifier::shift:
      return "Shift";
    case Modifier::control:
      return "Control";
    case Modifier::alt:
      return "Alt";
    case Modifier::super:
      return "Super";
  }
  return "";
}

XTestInput::XTestInput(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

// Returns the lowest keycode carrying the keysym at any level, or 0 for none, which is free to
// mean that because X keycodes start at 8. The mapping is read anew on each call, so a changed
// layout is followed. The reply is a flat table with one row per keycode: with a first code of 8
// and 7 keysyms per row, index 212 is row 30, level 2, so keycode 38.
uint8_t XTestInput::keycode(uint32_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  uint8_t first = setup->min_keycode;
  uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr),
      &std::free);
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
  int perCode = reply->keysyms_per_keycode;
  for (int code = 0; code < count; ++code)
    for (int level = 0; level < perCode; ++level)
      if (syms[code * perCode + level] == sym) return static_cast<uint8_t>(first + code);
  return 0;
}

// The detail is a keycode or button number; for motion, 0 means that x and y are absolute on the
// root. The event may stay in xcb's buffer until a flush or sync().
void XTestInput::fake(uint8_t type, uint8_t detail, int16_t x, int16_t y) {
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, x, y, 0);
}

void XTestInput::sync() {
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestInput::modifiers(const std::vector<Modifier>& held, bool press) {
  std::vector<uint8_t> codes;
  for (Modifier m : held) {
    uint8_t code = keycode(*keysym(keysymName(m)));
    if (code == 0) throw std::invalid_argument(std::string("no key for ") + keysymName(m));
    codes.push_back(code);
  }
  if (press) {
    for (uint8_t code : codes) fake(XCB_KEY_PRESS, code);
  } else {
    // Released in reverse, as fingers leave a chord: Shift, Alt down, then Alt, Shift up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
  }
}

void XTestInput::movePointer(platform::Point to) {
  // The cast drops the fraction: 100.7 becomes 100.
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(to.x), static_cast<int16_t>(to.y));
  sync();
}

// The pointer arrives first and the modifiers go down before the button, so the press happens at
// the point with the modifiers in its state.
void XTestInput::pressButton(platform::Point at, const std::vector<Modifier>& held, uint8_t button) {
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
  modifiers(held, true);
  fake(XCB_BUTTON_PRESS, button);
  sync();
}

void XTestInput::releaseButton(const std::vector<Modifier>& held, uint8_t button) {
  // The button goes up while the modifiers are still down, so the release event carries them too.
  fake(XCB_BUTTON_RELEASE, button);
  modifiers(held, false);
  sync();
}

void XTestInput::click(platform::Point at, const std::vector<Modifier>& held) {
  fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
  modifiers(held, true);
  fake(XCB_BUTTON_PRESS, 1);
  fake(XCB_BUTTON_RELEASE, 1);
  modifiers(held, false);
  sync();
}

void XTestInput::pressKeys(const std::vector<std::string>& keysyms) {
  std::vector<uint8_t> codes;
  for (const auto& name : keysyms) {
    auto sym = keysym(name);
    // Code 0 covers both an unknown name and a keysym that no key carries.
    uint8_t code = sym ? keycode(*sym) : 0;
    if (code == 0) throw std::invalid_argument("no key for " + name);
    codes.push_back(code);
  }
  // For Control_L and c: Control down, c down, c up, Control up, so c is typed with Control held.
  for (uint8_t code : codes) fake(XCB_KEY_PRESS, code);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
  sync();
}

}  // namespace dowsel::testing::x11
