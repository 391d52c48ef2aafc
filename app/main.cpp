// scribeplot, the desktop program (its run: desktop_main.cpp).
#include "app/desktop_main.h"

int main(int argc, char** argv) { return RunDesktopProgram(argc, argv); }
