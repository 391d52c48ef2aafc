// The desktop program: brings up the platform layer, installs the program's
// resources, takes the single-instance lock and runs WinMain. The command
// line is not used (Qt may take its own options from it).
//
// For tests that run the real program as a process: with SCRIBEPLOT_TEST_LOG
// naming a file, message boxes are recorded instead of shown (each answered
// with OK) and written to that file, one line per box, after a first line
// "instance N" (N is the previous instance, 0 when this is the only copy) and
// before a last line "exit N" with the exit code.
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"

namespace {

constexpr HINSTANCE kInstance = 1;

class TestLog {
 public:
  TestLog() : path_(std::getenv("SCRIBEPLOT_TEST_LOG")) {}
  bool on() const { return path_ && *path_; }
  void Line(const char* format, long value, const char* text = "") const {
    if (!on()) return;
    if (FILE* f = std::fopen(path_, "a")) {
      std::fprintf(f, format, value, text);
      std::fclose(f);
    }
  }
  void Boxes() const {
    if (!on()) return;
    for (const platform::MessageBoxRecord& box : platform::RecordedMessageBoxes()) {
      std::string line = box.caption + "|" + box.text;
      Line("box %ld|%s\n", static_cast<long>(box.style), line.c_str());
    }
  }

 private:
  const char* path_;
};

}  // namespace

int main(int argc, char** argv) {
  TestLog log;
  platform::Start(platform::Mode::Desktop, argc, argv);
  platform::InstallResources(ProgramResources());
  if (log.on()) platform::RecordMessageBoxes(true, IDOK);
  HINSTANCE previous = platform::AcquireInstanceLock();
  log.Line("instance %ld%s\n", previous);
  int16_t code = WinMain(kInstance, previous, "", SW_SHOWNORMAL);
  log.Boxes();
  log.Line("exit %ld%s\n", code);
  platform::Stop();
  return code;
}
