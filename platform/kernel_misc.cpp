// Small kernel calls: string helpers, MulDiv, GetWinFlags, GetFreeSpace and
// WinExec.
//
// GetWinFlags always reports enhanced mode (fault switch NoEnhancedMode takes
// it away). GetFreeSpace and GetFreeKilobytes report the system's
// available memory (MemAvailable of /proc/meminfo). WinExec starts a program directly, without
// a shell: the command line is split at blanks, and nothing in it is
// interpreted. The old system's programs the program starts by name map to
// ours: "clipbrd.exe" (the Clipboard Viewer) is scribeplot-clipview, taken
// from the running program's folder, else from PATH. A started program is
// waited for in the background, so none is left behind as a zombie.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/hook_points.h"

extern char** environ;

int16_t lstrlen(const char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  return static_cast<int16_t>(n > 32767 ? 32767 : n);
}

int16_t lstrcmp(const char* a, const char* b) {
  int r = std::strcmp(a ? a : "", b ? b : "");
  return static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
}

char* lstrcpy(char* to, const char* from) { return std::strcpy(to, from); }

char* AnsiLower(char* text) {
  for (char* p = text; p && *p; ++p)
    *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return text;
}

// number × numerator / denominator with a 32-bit intermediate, rounded to the
// nearest integer (halves away from zero); -1 when the denominator is 0 or
// the result does not fit 16 bits.
int16_t MulDiv(int16_t number, int16_t numerator, int16_t denominator) {
  if (denominator == 0) return -1;
  int32_t product = static_cast<int32_t>(number) * numerator;
  int32_t d = denominator;
  bool negative = (product < 0) != (d < 0);
  int32_t ap = product < 0 ? -product : product;
  int32_t ad = d < 0 ? -d : d;
  int32_t q = (ap + ad / 2) / ad;
  int32_t r = negative ? -q : q;
  if (r > 32767 || r < -32768) return -1;
  return static_cast<int16_t>(r);
}

DWORD GetWinFlags() {
  DWORD flags = WF_PMODE;
  if (!platform::FaultHit(platform::Fault::NoEnhancedMode)) flags |= WF_ENHANCED;
  return flags;
}

namespace {

unsigned long long AvailableKilobytes() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

}  // namespace

DWORD GetFreeSpace(UINT) {
  unsigned long long bytes = AvailableKilobytes() * 1024ull;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

DWORD GetFreeKilobytes() {
  unsigned long long kb = AvailableKilobytes();
  return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kb);
}

namespace {

struct ProgramName {
  const char* old;   // compared without case
  const char* ours;
};
constexpr ProgramName kProgramNames[] = {{"clipbrd.exe", "scribeplot-clipview"},
                                         {"clipbrd", "scribeplot-clipview"}};

pid_t lastStarted = 0;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The folder of the running program, with a final '/', or "".
std::string OwnFolder() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

// What to start for the command's first word: one of ours beside the
// running program when it is there, else the name for a PATH search.
std::string ProgramFor(const std::string& word) {
  for (const ProgramName& n : kProgramNames)
    if (Lower(word) == n.old) {
      const std::string folder = OwnFolder();
      const std::string beside = folder + n.ours;
      if (!folder.empty() && ::access(beside.c_str(), X_OK) == 0) return beside;
      return n.ours;
    }
  return word;
}

}  // namespace

namespace platform {
int LastWinExecProcess() { return lastStarted; }
}  // namespace platform

UINT WinExec(const char* commandLine, int16_t) {
  if (platform::FaultHit(platform::Fault::WinExec)) return 2;
  std::istringstream in(commandLine ? commandLine : "");
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return 2;
  words[0] = ProgramFor(words[0]);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 2;
  lastStarted = pid;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 33;
}
