// What the click capture will rely on: an XTEST press reaches an XInput 2 raw listener on the root, even when
// openbox takes the press for its close button, and the modifiers held are read from the pointer at once.
#include <poll.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "openbox_geometry.h"
#include "test_client.h"
#include "x11_session.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;
using platform::Point;

// A connection of its own listening for raw button presses on the root.
class RawPressListener {
 public:
  explicit RawPressListener(const X11Session& session) : c_(session.connect()), root_(session.root()) {
    auto* extension = xcb_get_extension_data(c_, &xcb_input_id);
    // Zero can stand for a missing extension because X gives extensions major opcodes from 128 up.
    opcode_ = extension && extension->present ? extension->major_opcode : 0;
    // The client has to announce its version first: from XInput 2.1 on, raw events also reach a
    // root listener while another client holds a grab, which the close button test depends on.
    std::free(xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
    // The request reads the mask words straight after the head, so bits must follow it directly;
    // the 1 in the head counts those 32-bit words.
    struct {
      xcb_input_event_mask_t head;
      uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // The checked call waits for the server, so the selection is in force when the constructor
    // returns. Without that round trip, a press sent over another connection could overtake it and
    // be missed.
    std::free(xcb_request_check(c_, xcb_input_xi_select_events_checked(c_, root_, 1, &mask.head)));
  }
  ~RawPressListener() { xcb_disconnect(c_); }
  bool available() const { return opcode_ != 0; }

  // The next raw press's button and the modifiers the pointer reports right then; nullopt after the bound.
  std::optional<std::pair<uint32_t, uint16_t>> nextPress(std::chrono::milliseconds within) {
    auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        // All generic events share one response type, so the extension's opcode and the event type
        // must match too. The 0x7f drops the bit that marks events sent by a client.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC || generic->extension != opcode_ ||
            generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
          continue;
        uint32_t button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail;
        // The modifiers come from a fresh round trip, not from the event, so they are those held
        // when the server answers. A caller testing for a modifier must keep it down until this
        // returns.
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
            xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr), &std::free);
        return std::make_pair(button, pointer ? pointer->mask : uint16_t{0});
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(c_)) return std::nullopt;
      // Sleeping is right only once the queue is drained: xcb may already have read events off the
      // socket while fetching a reply, and poll would not report those.
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count()));
    }
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
  uint8_t opcode_ = 0;
};

struct ModifierCase {
  Modifier modifier;
  uint16_t mask;
};
void PrintTo(const ModifierCase& c, std::ostream* out) { *out << "modifier mask " << c.mask; }

class X11RawPresses : public X11Test, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(X11RawPresses, APressIsSeenWithTheModifierHeld) {
  RawPressListener listener(session());
  ASSERT_TRUE(listener.available()) << "no XInput extension";
  XTestInput input(connection(), session().root());
  input.pressButton(Point{640, 512}, {GetParam().modifier});
  auto press = listener.nextPress(2s);
  // Released after the press was read, so the modifier was still down for the query, and before
  // the assertion, which would leave the test with button and modifier held.
  input.releaseButton({GetParam().modifier});
  ASSERT_TRUE(press);
  EXPECT_EQ(press->first, 1u);
  EXPECT_EQ(press->second & GetParam().mask, GetParam().mask);
  // Shift must match exactly, so the control case, for example, fails if Shift shows up as well.
  // Other bits, such as a held button's, are left free.
  EXPECT_EQ(press->second & XCB_MOD_MASK_SHIFT, GetParam().mask & XCB_MOD_MASK_SHIFT);
}

INSTANTIATE_TEST_SUITE_P(, X11RawPresses,
                         ::testing::Values(ModifierCase{Modifier::shift, XCB_MOD_MASK_SHIFT},
                                           ModifierCase{Modifier::control, XCB_MOD_MASK_CONTROL},
                                           ModifierCase{Modifier::alt, XCB_MOD_MASK_1},
                                           ModifierCase{Modifier::super, XCB_MOD_MASK_4}),
                         [](const auto& info) { return std::string(name(info.param.modifier)); });

TEST_F(X11Test, APressOnOpenboxsCloseButtonIsSeenRawAndStillCloses) {
  RawPressListener listener(session());
  ASSERT_TRUE(listener.available());
  X11Truth x(connection(), session().root());
  XTestInput input(connection(), session().root());
  TestClient app(session(), {.linger = true});
  xcb_window_t w = app.open(WindowKind::normal, "x=100 y=100 w=300 h=200");
  // Being managed is not enough: the extents are dereferenced below, so the wait covers both.
  ASSERT_TRUE(x.waitUntil([&] { return x.isManaged(w) && x.frameExtents(w); }, 2s));
  auto button = openboxCloseButton(*x.frameGeometry(w), *x.frameExtents(w), x.allowedActions(w),
                                   OpenboxTheme::installed().value());
  ASSERT_TRUE(button);
  // Five pixels in from the corner lands inside the button, which is 12 pixels wide with the
  // default theme.
  input.click(Point{button->origin.x + 5, button->origin.y + 5});
  auto press = listener.nextPress(2s);
  ASSERT_TRUE(press);
  // Only these four modifiers must be clear; lock and button bits may be set.
  EXPECT_EQ(press->second & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4), 0);
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(w)));
}

}  // namespace
}  // namespace dowsel::testing::x11
