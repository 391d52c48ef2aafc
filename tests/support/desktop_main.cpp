// The main() of the test programs that drive the desktop: they choose the
// back ends the desktop program chooses (Qt and CUPS), then run their tests.
// The headless test programs run with GoogleTest's own main and choose none,
// as scribeplot-render does.
#include <gtest/gtest.h>

#include "platform/backends.h"

int main(int argc, char** argv) {
  platform::UseQtBackends();
  platform::UseCupsBackends();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
