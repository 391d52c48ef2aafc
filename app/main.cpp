// scribeplot, the desktop program (its run: desktop_main.cpp).
#include "app/desktop_main.h"
#include "platform/backends.h"

int main(int argc, char** argv) {
  // Windows, dialogs, the clipboard and printing through Qt; the printers and
  // the spooler from CUPS.
  platform::UseQtBackends();
  platform::UseCupsBackends();
  return RunDesktopProgram(argc, argv);
}
