/*
 * Runs a private CUPS server for the tests in a directory named after the process id, so printing
 * never touches the machine's own queues. Start writes the configuration, forks cupsd, points this
 * process at its socket and adds one disabled queue; Jobs then reads back what was queued, and
 * Stop ends the server and deletes the directory. Stop also cleans up after a Start that failed
 * halfway.
 */
#include "tests/print/print_system.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testing_support {
namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

// Returns stdout and stderr together and drops the exit status, so callers judge success by
// searching the text. The command reaches the shell unquoted.
std::string PrintSystem::Run(const std::string& command) const {
  std::string full = "CUPS_SERVER='" + dir_ + "/cups.sock' " + command + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(full.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

bool PrintSystem::Start(const std::string& queue) {
  namespace fs = std::filesystem;
  queue_ = queue;
  if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/backend/cups-pdf")) {
    error_ = "cupsd or cups-pdf is not installed";
    return false;
  }
  dir_ = (fs::temp_directory_path() / ("scribeplot-cups-" + std::to_string(::getpid()))).string();
  fs::remove_all(dir_);
  for (const char* sub : {"", "/spool", "/spool/tmp", "/cache", "/state", "/tmp", "/ppd"}) {
    fs::create_directories(dir_ + sub);
    ::chmod((dir_ + sub).c_str(), 0755);
  }
  ::chmod((dir_ + "/spool/tmp").c_str(), 01777);
  Write(dir_ + "/cupsd.conf",
        "Listen " + dir_ + "/cups.sock\n"
        "LogLevel warn\nWebInterface No\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
  Write(dir_ + "/cups-files.conf",
        "ServerRoot " + dir_ + "\nRequestRoot " + dir_ + "/spool\nCacheDir " + dir_ +
            "/cache\nStateDir " + dir_ + "/state\nTempDir " + dir_ + "/tmp\n"
            "AccessLog " + dir_ + "/access_log\nErrorLog " + dir_ + "/error_log\nPageLog " +
            dir_ + "/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
            "SystemGroup root\n");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s",
            (dir_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Everything in this process (the program's printing, Qt) uses it.
  const std::string socket = dir_ + "/cups.sock";
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
  cupsSetServer(socket.c_str());
  bool ready = false;
  // Polls up to 100 times with 50 ms pauses, so at least 5 seconds pass before giving up; lpadmin
  // needs a server that already answers.
  for (int i = 0; i < 100 && !ready; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ready = Run("lpstat -r").find("is running") != std::string::npos;
  }
  if (!ready) {
    error_ = "cupsd did not start";
    return false;
  }
  std::string out = Run("lpadmin -p " + queue_ + " -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");
  out += Run("lpadmin -d " + queue_);
  // A disabled queue still accepts jobs but does not process them, so they stay in the spool for
  // Jobs to find.
  out += Run("cupsdisable " + queue_);
  if (Run("lpstat -d").find(queue_) == std::string::npos) {
    error_ = "the queue was not added: " + out;
    return false;
  }
  return true;
}

void PrintSystem::Stop() {
  // The check also covers a failed fork: kill with -1 would signal every process the user may
  // signal. Waiting makes sure cupsd has exited before its directory goes.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

std::vector<QueuedJob> PrintSystem::Jobs() const {
  std::vector<QueuedJob> jobs;
  cups_job_t* list = nullptr;
  const int count = cupsGetJobs(&list, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) {
    QueuedJob j;
    j.id = list[i].id;
    j.title = list[i].title ? list[i].title : "";
    char name[64];
    // CUPS names spool files by job id and document number: job 7 gives /spool/d00007-001, its
    // first document.
    std::snprintf(name, sizeof name, "/spool/d%05d-001", j.id);
    j.document = dir_ + name;
    jobs.push_back(j);
  }
  cupsFreeJobs(count, list);
  std::sort(jobs.begin(), jobs.end(), [](const QueuedJob& a, const QueuedJob& b) { return a.id < b.id; });
  return jobs;
}

}  // namespace testing_support
