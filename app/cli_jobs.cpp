// scribeplot-render's batches as jobs: the parent hands out the files, the
// workers (forked after the font set-up) render them. See app/cli_jobs.h.
//
// Each worker talks with the parent over a socket of its own, in frames of
// a fixed head (type, file, a number, the lengths of two texts) followed by
// the texts. A worker asks for a file (Ready), is given one (File) or told
// there are no more (None: it commits what it holds and ends), asks for an
// image's memory (Need, answered by Go), says when the file's image is made
// and its memory free again (Rendered), and hands a file's outcome back
// (Result) once its image is durable.
#include "app/cli_jobs.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// A worker commits the files it holds after this many, or once the first
// of them has waited this long, or when the batch has no more files for it.
constexpr size_t kGroupFiles = 32;
constexpr auto kGroupTime = std::chrono::milliseconds(250);

// The progress line: shown once the batch has run this long, then redrawn
// at most this often.
constexpr auto kProgressAfter = std::chrono::seconds(1);
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

enum class Frame : uint32_t { Ready = 1, Need, Rendered, Result, File, None, Go };

struct Message {
  Frame type = Frame::Ready;
  uint32_t index = 0;
  uint64_t value = 0;  // Need: bytes; Result: the status
  std::string out, err;
};

Message Make(Frame type, uint32_t index = 0, uint64_t value = 0, std::string out = "", std::string err = "") {
  Message m;
  m.type = type;
  m.index = index;
  m.value = value;
  m.out = std::move(out);
  m.err = std::move(err);
  return m;
}

bool WriteAll(int fd, const void* data, size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::send(fd, p, bytes, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t bytes) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::read(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

struct Head {
  uint32_t type, index;
  uint64_t value;
  uint32_t outBytes, errBytes;
};

bool Send(int fd, const Message& m) {
  const Head head{static_cast<uint32_t>(m.type), m.index, m.value, static_cast<uint32_t>(m.out.size()),
                  static_cast<uint32_t>(m.err.size())};
  return WriteAll(fd, &head, sizeof head) && WriteAll(fd, m.out.data(), m.out.size()) &&
         WriteAll(fd, m.err.data(), m.err.size());
}

bool Receive(int fd, Message* m) {
  Head head{};
  if (!ReadAll(fd, &head, sizeof head)) return false;
  m->type = static_cast<Frame>(head.type);
  m->index = head.index;
  m->value = head.value;
  m->out.resize(head.outBytes);
  m->err.resize(head.errBytes);
  return ReadAll(fd, m->out.data(), m->out.size()) && ReadAll(fd, m->err.data(), m->err.size());
}

// ---- the worker ---------------------------------------------------------------

// In a worker: its socket to the parent, and the file it is rendering.
int workerSocket = -1;
uint32_t workerFile = 0;

// What was printed on the descriptor since the last call; the descriptor
// (a memory file standing for standard output or error) is emptied.
std::string TakePrinted(int fd) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  std::string text(end > 0 ? static_cast<size_t>(end) : 0, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  (void)::ftruncate(fd, 0);
  ::lseek(fd, 0, SEEK_SET);
  return text;
}

[[noreturn]] void WorkerMain(const CliJobs& jobs, int socket) {
  workerSocket = socket;
  // What each file prints is kept, to go back with its outcome.
  const int out = ::memfd_create("scribeplot-render-out", MFD_CLOEXEC);
  const int err = ::memfd_create("scribeplot-render-err", MFD_CLOEXEC);
  if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(1);
  ::close(out);
  ::close(err);
  struct Kept {
    uint32_t index;
    int status;
    std::string out, err;
    int images;  // how many files of the commit group are this file's
  };
  std::vector<Kept> group;
  Clock::time_point groupStart{};
  auto taken = [](Kept* k) {
    std::fflush(stdout);
    std::fflush(stderr);
    k->out += TakePrinted(STDOUT_FILENO);
    k->err += TakePrinted(STDERR_FILENO);
  };
  auto commit = [&] {
    const std::vector<GroupedCommit> done = CommitGroup();
    size_t member = 0;
    for (Kept& k : group) {
      for (int i = 0; i < k.images && member < done.size(); ++i, ++member) {
        if (done[member].error == 0) continue;
        k.status = jobs.commitFailed(k.index, done[member]);
        taken(&k);
      }
      if (!Send(socket, Make(Frame::Result, k.index, static_cast<uint64_t>(k.status), k.out, k.err)))
        ::_exit(1);
    }
    group.clear();
  };
  for (;;) {
    if (!group.empty() && (group.size() >= kGroupFiles || Clock::now() - groupStart >= kGroupTime)) commit();
    Message m;
    if (!Send(socket, Make(Frame::Ready)) || !Receive(socket, &m)) ::_exit(1);
    if (m.type != Frame::File) {
      if (!group.empty()) commit();
      ::_exit(0);
    }
    if (group.empty()) {
      BeginCommitGroup();
      groupStart = Clock::now();
    }
    workerFile = m.index;
    const int before = CommitGroupSize();
    Kept k{m.index, jobs.render(m.index), {}, {}, 0};
    k.images = CommitGroupSize() - before;
    taken(&k);
    if (!Send(socket, Make(Frame::Rendered, m.index))) ::_exit(1);
    // A file that wrote no image (it failed, or gave its figures) has
    // nothing to wait for.
    if (k.images == 0) {
      if (!Send(socket, Make(Frame::Result, k.index, static_cast<uint64_t>(k.status), k.out, k.err)))
        ::_exit(1);
      continue;
    }
    group.push_back(std::move(k));
  }
}

// ---- the parent -----------------------------------------------------------------

struct Worker {
  pid_t pid = -1;
  int socket = -1;
  std::optional<uint32_t> current;  // the file it is rendering
  std::vector<uint32_t> held;       // rendered, not yet handed back
  bool waiting = false;             // for memory: `need` bytes
  uint64_t need = 0, granted = 0;
};

// Why a worker ended, for the message of the file it was rendering.
std::string EndOf(int wstatus) {
  if (WIFSIGNALED(wstatus)) {
    const int signal = WTERMSIG(wstatus);
    const char* name = ::strsignal(signal);
    return "killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  }
  if (WIFEXITED(wstatus)) return "ended with status " + std::to_string(WEXITSTATUS(wstatus));
  return "ended";
}

class Batch {
 public:
  explicit Batch(const CliJobs& jobs) : jobs_(jobs), outcomes_(jobs.files) {
    for (size_t i = 0; i < jobs.files; ++i) queue_.push_back(static_cast<uint32_t>(i));
    cap_ = static_cast<uint64_t>(GetFreeKilobytes()) * 1024 / 2;
    start_ = Clock::now();
  }

  std::vector<CliFileOutcome> Run() {
    while (printed_ < jobs_.files) {
      Spawn();
      if (workers_.empty()) {  // nothing left to hear: what is missing fails
        for (uint32_t i = 0; i < jobs_.files; ++i)
          Finish(i, CliFileOutcome{1, "", Lead(i) + "it was never rendered\n"});
        PrintReady();
        break;
      }
      std::vector<pollfd> polled;
      for (const Worker& w : workers_) polled.push_back(pollfd{w.socket, POLLIN, 0});
      const int timeout = jobs_.progress ? static_cast<int>(kProgressEvery.count()) : -1;
      if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
      for (size_t i = polled.size(); i-- > 0;) {
        if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Message m;
        if (Receive(workers_[i].socket, &m))
          Heard(workers_[i], m);
        else
          Ended(i);
      }
      PrintReady();
      DrawProgress(false);
    }
    ClearProgress();
    for (size_t i = workers_.size(); i-- > 0;) Ended(i);
    std::vector<CliFileOutcome> all;
    for (std::optional<CliFileOutcome>& o : outcomes_) all.push_back(o ? std::move(*o) : CliFileOutcome{1, "", ""});
    return all;
  }

 private:
  // Starts workers while there are files nobody holds and room for a job.
  void Spawn() {
    size_t unassigned = queue_.size();
    while (unassigned > 0 && workers_.size() < jobs_.jobs) {
      int pair[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(pair[0]);
        for (const Worker& w : workers_) ::close(w.socket);
        WorkerMain(jobs_, pair[1]);
      }
      ::close(pair[1]);
      if (pid < 0) {
        ::close(pair[0]);
        // With no worker at all the batch cannot go on: the files left fail.
        if (workers_.empty()) FailAll(std::string("no worker process could be started: ") + std::strerror(errno));
        return;
      }
      Worker w;
      w.pid = pid;
      w.socket = pair[0];
      workers_.push_back(w);
      --unassigned;
    }
  }

  void FailAll(const std::string& reason) {
    while (!queue_.empty()) {
      Finish(queue_.front(), CliFileOutcome{1, "", Lead(queue_.front()) + reason + "\n"});
      queue_.pop_front();
    }
  }

  std::string Lead(uint32_t index) const { return "scribeplot-render: " + jobs_.labels[index] + ": "; }

  void Heard(Worker& w, Message& m) {
    switch (m.type) {
      case Frame::Ready:
        if (queue_.empty()) {
          Send(w.socket, Make(Frame::None));
        } else {
          w.current = queue_.front();
          queue_.pop_front();
          Send(w.socket, Make(Frame::File, *w.current));
        }
        break;
      case Frame::Need:
        w.waiting = true;
        w.need = m.value;
        Grant();
        break;
      case Frame::Rendered:
        w.current.reset();
        w.held.push_back(m.index);
        Release(w);
        break;
      case Frame::Result:
        w.held.erase(std::remove(w.held.begin(), w.held.end(), m.index), w.held.end());
        if (m.index < jobs_.files)
          Finish(m.index, CliFileOutcome{static_cast<int>(m.value), std::move(m.out), std::move(m.err)});
        break;
      default:
        break;
    }
  }

  // Worker i is gone (its socket closed): the file it was rendering fails,
  // the files it held but had not committed go back to the queue.
  void Ended(size_t i) {
    Worker w = workers_[i];
    workers_.erase(workers_.begin() + static_cast<long>(i));
    ::close(w.socket);
    int wstatus = 0;
    while (::waitpid(w.pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Release(w);
    if (w.current)
      Finish(*w.current, CliFileOutcome{1, "", Lead(*w.current) + "the worker process rendering it was " +
                                                   EndOf(wstatus) + "; its image was not written\n"});
    for (uint32_t index : w.held) queue_.push_back(index);
    std::sort(queue_.begin(), queue_.end());
  }

  void Release(Worker& w) {
    if (w.granted > 0) {
      granted_ -= w.granted;
      --running_;
    }
    w.granted = 0;
    w.waiting = false;
    Grant();
  }

  // Lets the waiting jobs make their images, in file order, while they fit.
  void Grant() {
    for (;;) {
      Worker* next = nullptr;
      for (Worker& w : workers_)
        if (w.waiting && w.current && (!next || *w.current < *next->current)) next = &w;
      if (!next || !CliMayStart(next->need, granted_, running_, cap_)) return;
      next->waiting = false;
      next->granted = std::max<uint64_t>(next->need, 1);
      granted_ += next->granted;
      ++running_;
      Send(next->socket, Make(Frame::Go, *next->current));
    }
  }

  void Finish(uint32_t index, CliFileOutcome outcome) {
    if (outcomes_[index]) return;
    if (outcome.status == 1 || outcome.status == 2) ++failed_;
    outcomes_[index] = std::move(outcome);
  }

  // Prints the outcomes that are in, in file order.
  void PrintReady() {
    while (printed_ < jobs_.files && outcomes_[printed_]) {
      const CliFileOutcome& o = *outcomes_[printed_];
      if (!o.err.empty() || !o.out.empty()) ClearProgress();
      std::fwrite(o.err.data(), 1, o.err.size(), stderr);
      std::fflush(stderr);
      if (!o.out.empty()) {
        const bool written = std::fwrite(o.out.data(), 1, o.out.size(), stdout) == o.out.size();
        if (std::fflush(stdout) != 0 || !written) {
          std::fprintf(stderr, "scribeplot-render: the figures could not be written to standard output\n");
          if (outcomes_[printed_]->status != 1) ++failed_;
          outcomes_[printed_]->status = 1;
        }
      }
      ++printed_;
    }
  }

  void DrawProgress(bool now) {
    if (!jobs_.progress) return;
    const Clock::time_point t = Clock::now();
    if (t - start_ < kProgressAfter) return;
    const std::string text = CliProgressText(printed_, jobs_.files, failed_);
    if (shown_ && (text == drawn_ || (!now && t - drawnAt_ < kProgressEvery))) return;
    std::string line = "\r" + text;
    if (drawn_.size() > text.size()) line += std::string(drawn_.size() - text.size(), ' ');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    shown_ = true;
    drawn_ = text;
    drawnAt_ = t;
  }

  void ClearProgress() {
    if (!shown_) return;
    const std::string line = "\r" + std::string(drawn_.size(), ' ') + "\r";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    shown_ = false;
    drawn_.clear();
  }

  const CliJobs& jobs_;
  std::vector<std::optional<CliFileOutcome>> outcomes_;
  std::deque<uint32_t> queue_;
  std::vector<Worker> workers_;
  uint64_t cap_ = 0, granted_ = 0;
  size_t running_ = 0, printed_ = 0, failed_ = 0;
  Clock::time_point start_, drawnAt_;
  bool shown_ = false;
  std::string drawn_;
};

}  // namespace

std::vector<CliFileOutcome> RunCliJobs(const CliJobs& jobs) {
  Batch batch(jobs);
  return batch.Run();
}

void CliJobAwaitMemory(uint64_t bytes) {
  if (workerSocket < 0) return;
  Message m;
  if (!Send(workerSocket, Make(Frame::Need, workerFile, bytes)) || !Receive(workerSocket, &m) ||
      m.type != Frame::Go)
    ::_exit(1);
}

unsigned CliDefaultJobs() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

uint64_t CliImageBytes(int width, int height, int depth) {
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  const uint64_t row = (static_cast<uint64_t>(width) * static_cast<uint64_t>(depth) + 31) / 32 * 4;
  return 2 * row * static_cast<uint64_t>(height);
}

bool CliMayStart(uint64_t need, uint64_t granted, size_t running, uint64_t cap) {
  return running == 0 || (granted <= cap && need <= cap - granted);
}

std::string CliProgressText(size_t done, size_t files, size_t failed) {
  return std::to_string(done) + "/" + std::to_string(files) + " files, " + std::to_string(failed) + " failed";
}
