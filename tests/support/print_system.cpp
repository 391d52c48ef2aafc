// A cupsd of the test's own (see print_system.h).
#include "tests/support/print_system.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. Spawn hands it to execve, so children see the
// CUPS_SERVER that Start sets.
extern char** environ;

namespace testing_support {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// A file that cannot be opened gives an empty string, so a log not yet written does no harm in a
// failure message.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last lines of a log, for a message that says why.
std::string Tail(const std::string& text, std::size_t lines) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string tail;
  // With 7 lines and a limit of 5 this starts at index 2 and joins the last five with " / "; with
  // fewer lines than the limit it starts at 0.
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
    tail += all[i] + (i + 1 < all.size() ? " / " : "");
  }
  return tail;
}

// A folder of our own whose socket path fits a Unix socket address.
std::string MakeFolder() {
  std::string base = fs::temp_directory_path().string();
  // Linux allows 108 bytes for a socket address. A base of 60 plus the 23 characters added below
  // makes 83, which leaves 24 for the socket's name and one for the terminator.
  if (base.size() > 60) base = "/tmp";
  std::string pattern = base + "/scribeplot-cups-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name from here
  // on. It creates the folder with mode 0700.
  if (!::mkdtemp(pattern.data())) return {};
  // cupsd runs its filters and backends as the user lp: the folder must be
  // readable by others.
  ::chmod(pattern.c_str(), 0755);
  return pattern;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only then still shows in the result.
  out.close();
  return static_cast<bool>(out);
}

// Starts a program with its output in a file; returns its process id or -1.
// The child dies with the test process, so no cupsd outlives a crashed test.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputPath,
            bool dieWithParent) {
  // Built before the fork, because allocating memory in the child is not async-signal-safe. The
  // pointers borrow the strings of argv, and execve wants a null pointer at the end.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls from here on.
  if (dieWithParent) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, its death signal would never come. A changed
    // parent id reveals that case, which is why the id was read before the fork.
    if (::getppid() != parent) ::_exit(127);
  }
  // Both descriptors close on exec, while the copies dup2 makes at 0, 1 and 2 stay open for the
  // new program.
  int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  if (in >= 0) ::dup2(in, 0);
  ::execve(args[0], args.data(), environ);
  ::_exit(127);
}

// Returns the exit code, or 128 plus the signal number: a child ended by SIGKILL (9) gives 137. A
// wait interrupted by a signal is tried again, and 127 is also what Spawn's child returns when
// execve fails.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The full path of a CUPS tool (lpadmin lives in /usr/sbin).
std::string ToolPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    std::string path = std::string(dir) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  // execve does not search PATH, so a tool found in none of these folders normally ends as exit
  // code 127 from Run.
  return name;
}

}  // namespace

// Stop does nothing when there is neither a process nor a folder, so an earlier explicit Stop does
// not matter.
PrintSystem::~PrintSystem() { Stop(); }

// Always returns false, so that callers can record the reason and leave in one statement.
bool PrintSystem::Fail(const std::string& why) {
  whyNot_ = why;
  return false;
}

// Checks what the machine offers before it creates anything. Once the folder exists, each failure
// path calls Stop before Fail, so no half-started server or folder is kept. A call while already
// running succeeds at once and changes nothing.
bool PrintSystem::Start() {
  if (Running()) return true;
  whyNot_.clear();
  if (::access(kCupsd, X_OK) != 0) {
    return Fail(std::string(kCupsd) +
                " is not installed (scripts/install-deps.sh installs cups and "
                "printer-driver-cups-pdf)");
  }
  if (::geteuid() != 0) {
    return Fail("cupsd needs root to run its filters and backends as the user lp; "
                "these tests run as root (as CI does)");
  }
  folder_ = MakeFolder();
  if (folder_.empty()) return Fail("cannot make a folder for the print system");
  for (const char* sub : {"spool", "cache", "state", "tmp", "log", "models"}) {
    fs::create_directories(folder_ + "/" + sub);
    ::chmod((folder_ + "/" + sub).c_str(), 0755);
  }
  // cups-pdf's filters run as another user and write their temporary files
  // here: everyone may write, no one removes another's files.
  ::chmod((folder_ + "/tmp").c_str(), 01777);
  const std::string& d = folder_;
  // The Unix socket is the only address listened on, so this server does not compete with a system
  // cupsd for its network port.
  std::string conf =
      "Listen " + Socket() + "\n"
      "LogLevel warn\n"
      "Browsing Off\n"
      "BrowseLocalProtocols none\n"
      "WebInterface No\n"
      "DefaultAuthType None\n"
      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
  // Everything cupsd writes goes below our folder, so that removing it clears spool, logs and
  // state. Only the programs and data come from the installed CUPS.
  std::string files =
      "ServerRoot " + d + "\n"
      "RequestRoot " + d + "/spool\n"
      "CacheDir " + d + "/cache\n"
      "StateDir " + d + "/state\n"
      "TempDir " + d + "/tmp\n"
      "AccessLog " + d + "/log/access_log\n"
      "ErrorLog " + d + "/log/error_log\n"
      "PageLog " + d + "/log/page_log\n"
      "ServerBin /usr/lib/cups\n"
      "DataDir /usr/share/cups\n"
      "SystemGroup root\n";
  if (!WriteText(d + "/cupsd.conf", conf) || !WriteText(d + "/cups-files.conf", files)) {
    // Copied because Stop clears folder_, and d refers to that same string.
    std::string folder = folder_;
    Stop();
    return Fail("cannot write the configuration into " + folder);
  }

  // Saved for Stop to put back. The variable is changed before any tool starts, so lpadmin and
  // CUPS calls in this process reach this server.
  hadServer_ = std::getenv("CUPS_SERVER") != nullptr;
  if (hadServer_) oldServer_ = std::getenv("CUPS_SERVER");
  ::setenv("CUPS_SERVER", Socket().c_str(), 1);

  // The -f option keeps cupsd in the foreground; otherwise it would fork away and pid_ would not
  // be the server's own process. The last argument ties it to the life of the test process.
  pid_ = Spawn({kCupsd, "-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"},
               d + "/log/cupsd.out", true);
  if (pid_ <= 0) {
    pid_ = 0;
    Stop();
    return Fail("cannot start cupsd");
  }
  if (!WaitUntilAnswering(10000)) {
    // The logs must be read before Stop, which deletes them with the folder.
    std::string why = "cupsd did not come up: " +
                      Tail(ReadAll(d + "/log/cupsd.out") + ReadAll(ErrorLog()), 5);
    Stop();
    return Fail(why);
  }
  return true;
}

bool PrintSystem::WaitUntilAnswering(int milliseconds) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = Socket();
  // The terminating zero must fit too, so a path as long as sun_path is already refused.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // Noticing an early exit saves waiting out the whole time. The call also reaps the process, so
    // pid_ is zeroed to keep Stop from signalling an id the system may hand out again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended
      pid_ = 0;
      return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      // An accepted connection is the sign of readiness; no request is sent. Until cupsd listens,
      // connect fails and the loop tries again after 20 ms.
      bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
      ::close(fd);
      if (ok) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The order matters: cupsd ends first, because a live server could still write into the folder
// while it is being removed.
void PrintSystem::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    bool ended = false;
    // Polls for up to five seconds so cupsd can finish by itself. After that SIGKILL, which cannot
    // be caught, makes the blocking wait below sure to be short.
    while (std::chrono::steady_clock::now() < until) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = 0;
  }
  if (!folder_.empty()) {
    if (hadServer_) {
      ::setenv("CUPS_SERVER", oldServer_.c_str(), 1);
    } else {
      ::unsetenv("CUPS_SERVER");
    }
    hadServer_ = false;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    // An empty folder_ marks the system as stopped: a second Stop skips this part and Run returns
    // -1.
    folder_.clear();
  }
}

// Runs a tool to its end and returns its exit code, or -1 when it could not be started. The output
// holds standard output and standard error together, so a tool's error text can go into whyNot_.
int PrintSystem::Run(const std::vector<std::string>& argv, std::string* output) const {
  if (argv.empty() || folder_.empty()) return -1;
  std::vector<std::string> args = argv;
  args[0] = ToolPath(args[0]);
  // Shared by all objects in the process, so each run gets an output file name of its own.
  static int counter = 0;
  std::string outPath = folder_ + "/tmp/run-" + std::to_string(++counter) + ".out";
  pid_t pid = Spawn(args, outPath, false);
  if (pid <= 0) return -1;
  int status = WaitFor(pid);
  if (output) *output = ReadAll(outPath);
  ::unlink(outPath.c_str());
  return status;
}

bool PrintSystem::AddQueue(const std::string& name, const std::string& deviceUri,
                           const std::string& ppdPath) {
  std::string output;
  // The place of -E counts: after -p it enables the queue and lets it accept jobs, while before it
  // lpadmin would take it as a request for encryption.
  int status = Run({"lpadmin", "-p", name, "-E", "-v", deviceUri, "-P", ppdPath}, &output);
  if (status != 0) return Fail("lpadmin -p " + name + " failed: " + output);
  return true;
}

bool PrintSystem::AddQueueWithoutDriver(const std::string& name, const std::string& deviceUri) {
  std::string output;
  // With no -P the queue gets no PPD, so programs that ask for its options find no driver behind
  // it.
  int status = Run({"lpadmin", "-p", name, "-E", "-v", deviceUri}, &output);
  if (status != 0) return Fail("lpadmin -p " + name + " failed: " + output);
  return true;
}

bool PrintSystem::AddPdfQueue(const std::string& name) {
  // Checked first so that the reason names the missing package instead of quoting lpadmin.
  if (::access(kCupsPdfPpd, R_OK) != 0) {
    return Fail(std::string(kCupsPdfPpd) + " is missing (printer-driver-cups-pdf)");
  }
  return AddQueue(name, "cups-pdf:/", kCupsPdfPpd);
}

bool PrintSystem::SetDefault(const std::string& name) {
  std::string output;
  if (Run({"lpadmin", "-d", name}, &output) != 0) return Fail("lpadmin -d failed: " + output);
  return true;
}

bool PrintSystem::RemoveQueue(const std::string& name) {
  std::string output;
  if (Run({"lpadmin", "-x", name}, &output) != 0) return Fail("lpadmin -x failed: " + output);
  return true;
}

bool PrintSystem::DisableQueue(const std::string& name) {
  std::string output;
  // cupsdisable stops the printing but not the accepting: new jobs still enter the queue and wait
  // there.
  if (Run({"cupsdisable", name}, &output) != 0) return Fail("cupsdisable failed: " + output);
  return true;
}

std::string PrintSystem::WriteResolutionPpd(const std::string& name,
                                            const std::vector<std::pair<int, int>>& resolutions,
                                            std::size_t defaultIndex) {
  // Equal values give one number, so 300 by 300 becomes "300dpi"; 600 by 300 becomes "600x300dpi".
  // The default and the list both use this, since the default must match a listed choice exactly.
  auto choice = [](const std::pair<int, int>& r) {
    return r.first == r.second ? std::to_string(r.first) + "dpi"
                               : std::to_string(r.first) + "x" + std::to_string(r.second) + "dpi";
  };
  std::ostringstream ppd;
  // Sizes are in points, 72 to the inch. The A4 area "18 36 577 806" on a 595 by 842 page leaves
  // 18 points at the left and right and 36 at the top and bottom; Letter has the same margins.
  ppd << "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n"
         "*PCFileName: \"TEST.PPD\"\n"
         "*Manufacturer: \"Scribeplot\"\n"
         "*Product: \"(" << name << ")\"\n"
         "*ModelName: \"Scribeplot " << name << "\"\n"
         "*ShortNickName: \"Scribeplot " << name << "\"\n"
         "*NickName: \"Scribeplot " << name << "\"\n"
         "*PSVersion: \"(3010.000) 0\"\n"
         "*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n"
         "*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n"
         "*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n"
         "*TTRasterizer: Type42\n"
         "*OpenUI *PageSize/Media Size: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: A4\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion/Media Size: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: A4\n"
         "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: A4\n"
         "*ImageableArea A4/A4: \"18 36 577 806\"\n"
         "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
         "*DefaultPaperDimension: A4\n"
         "*PaperDimension A4/A4: \"595 842\"\n"
         "*PaperDimension Letter/US Letter: \"612 792\"\n";
  // An empty list leaves the whole option out. The check also protects the size() - 1 below, which
  // would wrap round at zero.
  if (!resolutions.empty()) {
    // A default index past the end falls back to the last entry: 5 with three resolutions picks
    // index 2.
    ppd << "*OpenUI *Resolution/Resolution: PickOne\n"
           "*OrderDependency: 20 AnySetup *Resolution\n"
           "*DefaultResolution: "
        << choice(resolutions[std::min(defaultIndex, resolutions.size() - 1)]) << "\n";
    for (const auto& r : resolutions) {
      ppd << "*Resolution " << choice(r) << "/" << r.first << " x " << r.second
          << " dpi: \"<</HWResolution[" << r.first << " " << r.second
          << "]>>setpagedevice\"\n";
    }
    ppd << "*CloseUI: *Resolution\n";
  }
  ppd << "*DefaultFont: Courier\n"
         "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";
  // Start creates the models folder, so the print system must be started before this is called.
  std::string path = folder_ + "/models/" + name + ".ppd";
  WriteText(path, ppd.str());
  return path;
}

std::vector<std::string> PrintSystem::JobFiles() const {
  std::vector<std::string> files;
  std::error_code error;
  // With an error code passed in, a spool folder that cannot be opened gives an empty list instead
  // of an exception.
  for (const auto& entry : fs::directory_iterator(SpoolFolder(), error)) {
    std::string name = entry.path().filename().string();
    // CUPS names a job's data file like d00001-001 and its control file like c00001, so this keeps
    // documents only.
    if (name.size() > 1 && name[0] == 'd' && name.find('-') != std::string::npos) {
      files.push_back(entry.path().string());
    }
  }
  // Directory order is unspecified; the zero-padded numbers make name order the job order.
  std::sort(files.begin(), files.end());
  return files;
}

// ---- the fixtures -------------------------------------------------------------------------

void PrintSystemTest::SetUp() {
  // A machine that cannot run cupsd skips the test, but once the server is up a queue that cannot
  // be made is a failure.
  if (!cups_.Start()) GTEST_SKIP() << "no print system of our own: " << cups_.WhyNot();
  ASSERT_TRUE(cups_.AddPdfQueue("PDF")) << cups_.WhyNot();
  // Index 1 makes 150 dpi the default, and the device discards what is printed.
  ASSERT_TRUE(cups_.AddQueue("Draft", "file:///dev/null",
                             cups_.WriteResolutionPpd("Draft", {{75, 75}, {150, 150}, {300, 300}}, 1)))
      << cups_.WhyNot();
  ASSERT_TRUE(cups_.SetDefault("PDF")) << cups_.WhyNot();
}

// GoogleTest calls this even when SetUp skipped or failed, so a server that started is still
// stopped.
void PrintSystemTest::TearDown() { cups_.Stop(); }

// Adds no queue, so the test begins with a running server that has no printers.
void EmptyPrintSystemTest::SetUp() {
  if (!cups_.Start()) GTEST_SKIP() << "no print system of our own: " << cups_.WhyNot();
}

void EmptyPrintSystemTest::TearDown() { cups_.Stop(); }

}  // namespace testing_support
