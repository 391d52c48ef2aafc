// The Qt platform the desktop programs ask for: the user's choice first; on a
// Wayland session X11 through XWayland, Wayland itself where there is none.
#include <gtest/gtest.h>

#include "platform/startup.h"

namespace {

TEST(QtPlatformToAsk, TheUsersChoiceThenXWaylandOnAWaylandSession) {
  struct Row {
    const char* qpa;
    const char* session;
    const char* waylandDisplay;
    const char* asked;
  } rows[] = {
      {nullptr, "wayland", "wayland-0", "xcb;wayland"},
      {nullptr, "wayland", nullptr, "xcb;wayland"},
      {nullptr, nullptr, "wayland-1", "xcb;wayland"},
      {nullptr, "x11", "", ""},
      {nullptr, "tty", nullptr, ""},
      {nullptr, nullptr, nullptr, ""},
      {"wayland", "wayland", "wayland-0", "wayland"},
      {"offscreen", "wayland", "wayland-0", "offscreen"},
      {"", "wayland", "wayland-0", ""},  // set, even empty: the user's
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.qpa ? r.qpa : "(unset)") + " " + (r.session ? r.session : "(unset)") + " " +
                 (r.waylandDisplay ? r.waylandDisplay : "(unset)"));
    EXPECT_EQ(platform::QtPlatformToAsk(r.qpa, r.session, r.waylandDisplay), r.asked);
  }
}

}  // namespace
