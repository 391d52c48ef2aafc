// Templates 3, 5 and 7 as data: every control with its id, kind, text,
// position and size, in template order, and the dialogs' frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources_registry.h"
#include "resources/resources.h"

namespace {

struct Control {
  // Controls that share the id -1 are told apart by their position in the list.
  int16_t id;
  const char* className;
  uint32_t kind;  // BS_/SS_/CBS_ type bits
  const char* text;
  int16_t x, y, cx, cy;
};

// Templates 3 and 5 share this layout and differ in the text of the second and third radio buttons
// and the width of the third, so a change here alters what both tests expect.
std::vector<Control> ResolutionControls(const char* row2, const char* row3, int16_t row3Width) {
  return {
      {1123, "button", BS_DEFPUSHBUTTON, "Ok", 52, 116, 24, 14},
      {1025, "button", BS_RADIOBUTTON, "Same as Logical dpi", 18, 29, 88, 12},
      {1026, "button", BS_RADIOBUTTON, row2, 18, 41, 88, 12},
      {1027, "button", BS_RADIOBUTTON, row3, 18, 53, row3Width, 12},
      {1028, "button", BS_RADIOBUTTON, "300 x 300  (Lazer Pr)", 18, 65, 88, 12},
      {1029, "button", BS_RADIOBUTTON, "User defined:", 18, 77, 52, 12},
      {1030, "edit", 0, "", 84, 77, 22, 12},
      {1031, "edit", 0, "", 84, 89, 22, 12},
      {-1, "button", BS_GROUPBOX, "Use Resolution (dpi)", 8, 11, 108, 100},
      {-1, "static", SS_RIGHT, "X -", 72, 79, 10, 12},
      {-1, "static", SS_RIGHT, "Y -", 72, 91, 10, 12},
  };
}

// Compares by index, so a reordered template fails even when it holds the same controls.
void ExpectControls(const DlgTemplate* t, const std::vector<Control>& want) {
  ASSERT_NE(t, nullptr);
  // Must be an ASSERT: it leaves the helper on a count mismatch, before the loop could index past
  // the shorter list.
  ASSERT_EQ(t->itemCount, static_cast<int16_t>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    const DlgItemTemplate& got = t->items[i];
    const Control& w = want[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(i) + " " + w.text);
    EXPECT_EQ(got.id, w.id);
    EXPECT_STREQ(got.className, w.className);
    // Keeps just the type bits, so that WS_VISIBLE and other style flags don't disturb the
    // comparison. Combo box types fit in two bits (CBS_DROPDOWNLIST is 3), while button and static
    // types need four (BS_GROUPBOX is 7). An edit has no type here, so its mask of 0 always
    // matches kind 0.
    uint32_t mask = std::string(w.className) == "combobox" ? 0x3u : std::string(w.className) == "edit" ? 0u : 0xFu;
    EXPECT_EQ(got.style & mask, w.kind);
    EXPECT_STREQ(got.text, w.text);
    EXPECT_EQ(got.x, w.x);
    EXPECT_EQ(got.y, w.y);
    EXPECT_EQ(got.cx, w.cx);
    EXPECT_EQ(got.cy, w.cy);
    EXPECT_TRUE(got.style & WS_VISIBLE);
  }
}

// Checks the dialog itself; the font and the window styles are fixed here because the three
// dialogs share them.
void ExpectFrame(const DlgTemplate* t, int16_t x, int16_t y, int16_t cx, int16_t cy, const char* caption) {
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, x);
  EXPECT_EQ(t->y, y);
  EXPECT_EQ(t->cx, cx);
  EXPECT_EQ(t->cy, cy);
  EXPECT_STREQ(t->caption, caption);
  EXPECT_STREQ(t->fontName, "System");
  EXPECT_EQ(t->pointSize, 10);
  EXPECT_TRUE(t->style & WS_POPUP);
  EXPECT_TRUE(t->style & WS_CAPTION);
  EXPECT_FALSE(t->style & WS_SYSMENU);  // no way out but the buttons
}

class PrintTemplatesTest : public ::testing::Test {
 protected:
  // The lookups by number in the tests need the resources installed first.
  void SetUp() override { platform::InstallResources(ProgramResources()); }
};

TEST_F(PrintTemplatesTest, SaveResolutionIsTemplate3) {
  const DlgTemplate* t = platform::FindDialogTemplate(3);
  ExpectFrame(t, 52, 40, 124, 137, "SAVE RESOLUTION");
  ExpectControls(t, ResolutionControls("Same as Display dpi", "Same as Print Resolution", 93));
}

TEST_F(PrintTemplatesTest, PrintResolutionIsTemplate5) {
  const DlgTemplate* t = platform::FindDialogTemplate(5);
  ExpectFrame(t, 121, 63, 124, 137, "ULTIMATE PRINT RESOLUTION");
  ExpectControls(t, ResolutionControls("180 x 180 (24pin)", "204 x 196  (FAX)", 88));
}

// The default button shows up as BS_DEFPUSHBUTTON on Cancel and plain BS_PUSHBUTTON on Ok, which
// the type mask keeps distinct as 1 and 0.
TEST_F(PrintTemplatesTest, ThePrinterQueryIsTemplate7WithCancelAsTheDefault) {
  const DlgTemplate* t = platform::FindDialogTemplate(7);
  ExpectFrame(t, 100, 90, 168, 45, "Select Printer  & Resolution");
  ExpectControls(t, {
                        {1122, "button", BS_DEFPUSHBUTTON, "Cancel", 130, 6, 31, 14},
                        {1123, "button", BS_PUSHBUTTON, "Ok", 132, 24, 28, 14},
                        {1026, "combobox", CBS_DROPDOWNLIST, "", 41, 7, 79, 64},
                        {1029, "combobox", CBS_DROPDOWNLIST, "", 41, 25, 57, 45},
                        {-1, "static", SS_LEFT, "Printer: ", 11, 10, 28, 8},
                        {-1, "static", SS_LEFT, "Quality: ", 11, 28, 28, 8},
                    });
  // Items 2 and 3 are the combo boxes. CBS_SORT lies outside the two-bit type mask, so
  // ExpectControls would not notice it.
  for (int i = 2; i < 4; ++i) EXPECT_FALSE(t->items[i].style & CBS_SORT);  // the profile's order
}

}  // namespace
