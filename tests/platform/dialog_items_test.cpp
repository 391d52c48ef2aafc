// Reading a dialog item's text as a number (GetDlgItemInt).
#include <gtest/gtest.h>

#include "platform/dialog_items.h"
#include "platform/platform.h"

namespace {

// Signed text may run from -32768 to 32767 and unsigned from 0 to 65535, with blanks around the
// digits allowed but none inside. The value decides, not the length: 300 behind a long run of
// zeros is read. A negative number comes back as its two's complement bits, so -32768 gives
// 0x8000.
TEST(DialogIntTest, ReadsDecimalNumbersWithinSixteenBits) {
  struct Row {
    const char* text;
    bool isSigned;
    bool ok;
    UINT value;
  };
  const Row rows[] = {
      {"150", true, true, 150},
      {"  150 ", true, true, 150},
      {"0", true, true, 0},
      {"-300", true, true, static_cast<UINT>(-300)},
      {"32767", true, true, 32767},
      {"32768", true, false, 0},
      {"-32768", true, true, 0x8000},
      {"-32769", true, false, 0},
      {"65535", false, true, 65535},
      {"65536", false, false, 0},
      {"-1", false, false, 0},
      {"", true, false, 0},
      {"   ", true, false, 0},
      {"abc", true, false, 0},
      {"12abc", true, false, 0},
      {"1 2", true, false, 0},
      {"-", true, false, 0},
      {"+5", true, false, 0},
      {"0x10", false, false, 0},
      {"99999999999999999999", false, false, 0},
      {"0000000000000000000000000000000000300", false, true, 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // No row expects 12345, so a call that reports success without storing a number fails the
    // check below.
    UINT value = 12345;
    EXPECT_EQ(platform::ParseDialogInt(row.text, row.isSigned, &value), row.ok);
    if (row.ok) { EXPECT_EQ(value, row.value); }
  }
}

}  // namespace
