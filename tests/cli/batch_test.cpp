// scribeplot-render with several text files in one run: each image and each
// message is what a run of its own gives, a file that fails does not stop the
// others, and the exit status tells the worst; names that would collide, or
// a pattern that names one image for all, are refused before anything is
// written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/cli/cli_fixture.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Finish;
using cli_process::Outcome;
using cli_process::Started;
using json_reader::Value;

namespace {

// `count` short lines.
std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Every line of `err` after "scribeplot-render: FILE: ".
std::string Led(const std::string& err, const std::string& file) {
  std::string out;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    out += "scribeplot-render: " + file + ": " + err.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace

TEST_F(CliProcess, ABatchGivesWhatSingleRunsGiveFileByFile) {
  std::filesystem::create_directories(dir_ + "/folder.txt");
  struct Row {
    std::string text;  // as given on the command line
    int alone;         // the status of a run of its own
  };
  const std::vector<Row> rows = {
      {text_, 0},                                                                // six lines
      {dir_ + "/missing.txt", 1},                                                // no such file
      {WriteFile(dir_ + "/big.txt", std::string(70000, 'x')), 1},                // too large
      {dir_ + "/folder.txt", 1},                                                 // a folder
      {WriteFile(dir_ + "/empty.txt", ""), 1},                                   // nothing to select
      {WriteFile(dir_ + "/tall.txt", Lines(3000)), 1},                           // an image too tall
      {WriteFile(dir_ + "/one.txt", "just one line, after six of them\r\n"), 0},  // after a failure
      {WriteFile(dir_ + "/utf8.txt", "gr\xC3\xBC\xC3\x9F dich\r\nzweite\r\n"), 0},
  };
  const std::vector<std::string> options = {"--no-settings", "--dpi", "200", "--depth", "4"};
  std::string expectedErr;
  std::vector<std::string> expectedImages;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> args = options;
    const std::string alone = dir_ + "/alone-" + std::to_string(i) + ".pcx";
    args.insert(args.end(), {rows[i].text, "-o", alone});
    Outcome o = Run(args);
    ASSERT_EQ(o.status, rows[i].alone) << rows[i].text << o.err;
    if (!o.err.empty()) expectedErr += Led(o.err.substr(0, o.err.size() - 1), rows[i].text);
    expectedImages.push_back(rows[i].alone == 0 ? ReadFile(alone) : "");
  }
  ASSERT_NE(expectedErr, "");

  // One after another, and several at a time: the same messages in the
  // same order, the same images, the same status.
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "1"}, {"--jobs", "4"}}) {
    const std::string folder = dir_ + "/batch" + (jobs.empty() ? "" : jobs[1]);
    SCOPED_TRACE(folder);
    std::vector<std::string> args = options;
    args.insert(args.end(), jobs.begin(), jobs.end());
    for (const Row& row : rows) args.push_back(row.text);
    args.insert(args.end(), {"-o", folder + "/{n}.pcx"});
    std::filesystem::create_directories(folder);
    Outcome batch = Run(args);
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, expectedErr);
    EXPECT_EQ(batch.out, "");
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string image = folder + "/" + std::to_string(i + 1) + ".pcx";
      EXPECT_EQ(std::filesystem::exists(image), rows[i].alone == 0) << rows[i].text;
      if (rows[i].alone == 0) {
        EXPECT_TRUE(ReadFile(image) == expectedImages[i]) << rows[i].text;
      }
    }
    // Nothing but the images: no temporary file is left beside them.
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().extension(), ".pcx") << entry.path();
      ++names;
    }
    EXPECT_EQ(names, static_cast<size_t>(std::count_if(rows.begin(), rows.end(),
                                                       [](const Row& r) { return r.alone == 0; })));
  }

  // Into a folder, by name, with the type of --format: the good ones alone
  // succeed, and a folder that is missing is made.
  Outcome named = Run({"--no-settings", "--dpi", "200", "--depth", "4", "--format", "pcx", text_,
                       dir_ + "/one.txt", dir_ + "/utf8.txt", "-o", dir_ + "/named/"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(ReadFile(dir_ + "/named/six.pcx") == expectedImages[0]);
  EXPECT_TRUE(ReadFile(dir_ + "/named/one.pcx") == expectedImages[6]);
  EXPECT_TRUE(ReadFile(dir_ + "/named/utf8.pcx") == expectedImages[7]);
}

TEST_F(CliProcess, ABatchStatusIsThreeWhenRequireStoppedOneAndNoneFailed) {
  const std::string wide = WriteFile(dir_ + "/wide.txt", std::string(200, 'w') + "\r\n");
  // At 300 dpi the size is yellow; a page setup that scales the wide text
  // differs: whatever each gets, the batch's gate judges each alone.
  const std::vector<std::string> gate = {"--no-settings", "--dpi", "300", "--require", "size=green"};
  std::vector<int> alone;
  for (const std::string& text : {text_, wide}) {
    std::vector<std::string> args = gate;
    args.insert(args.end(), {text, "--info"});
    alone.push_back(Run(args).status);
  }
  EXPECT_EQ(alone, (std::vector<int>{3, 3}));
  for (const char* jobs : {"1", "4"}) {
    std::vector<std::string> args = gate;
    args.insert(args.end(), {"--jobs", jobs, text_, wide, "-o", dir_ + "/out/"});
    Outcome batch = Run(args);
    EXPECT_EQ(batch.status, 3) << batch.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/six.png"));
    EXPECT_NE(batch.err.find("scribeplot-render: " + text_ + ": the size rating is yellow"), std::string::npos)
        << batch.err;

    // A failure outranks a stop.
    args = gate;
    args.insert(args.end(), {"--jobs", jobs, text_, dir_ + "/missing.txt", "-o", dir_ + "/out/"});
    EXPECT_EQ(Run(args).status, 1);
  }
}

TEST_F(CliProcess, ABatchThatWouldWriteOneNameTwiceIsRefusedBeforeWriting) {
  std::filesystem::create_directories(dir_ + "/a");
  std::filesystem::create_directories(dir_ + "/out");
  const std::string first = WriteFile(dir_ + "/six.bmp.txt", cli_process::kSixLines);
  const std::string second = WriteFile(dir_ + "/a/six.txt", cli_process::kSixLines);
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{text_, second, "-o", dir_ + "/out"}, "would both be written to"},       // six.png twice
      {{"--jobs", "4", text_, second, "-o", dir_ + "/out"}, "would both be written to"},
      {{text_, first, "-o", dir_ + "/out/{name}.bmp"}, ""},                    // six and six.bmp: no clash
      {{text_, second, "-o", dir_ + "/out/{name}.bmp"}, "would both be written to"},
      {{text_, second, "-o", dir_ + "/out/x.bmp"}, "a pattern holding {name} or {n}"},
      {{text_, second, "-o", "-"}, "standard output"},
      {{"-", text_, "-", "--info"}, "standard input ('-') may be given once"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--no-settings"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    Outcome o = Run(args);
    if (*row.says == 0) {
      EXPECT_EQ(o.status, 0) << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 2) << row.says;
    EXPECT_NE(o.err.find(row.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/six.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/x.bmp"));
}

TEST_F(CliProcess, InfoOnSeveralFilesIsOneObjectALineNamingItsFile) {
  const std::string other = WriteFile(dir_ + "/other.txt", "a\r\nbb\r\nccc\r\n");
  Outcome o = Run({"--no-settings", text_, dir_ + "/missing.txt", other, "--info"});
  EXPECT_EQ(o.status, 1);
  std::vector<std::string> lines;
  for (size_t at = 0; at < o.out.size();) {
    size_t end = o.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(o.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << o.out;
  const std::vector<std::string> files = {text_, other};
  for (size_t i = 0; i < 2; ++i) {
    Value line = json_reader::Parse(lines[i]);
    EXPECT_EQ(line.keys.front(), "file");
    EXPECT_EQ(line["file"].text, files[i]);
    Value alone = Info(files[i], {"--no-settings"});
    EXPECT_EQ(line["source"]["rows"].number, alone["source"]["rows"].number);
    EXPECT_EQ(line["saved"]["width"].number, alone["saved"]["width"].number);
    EXPECT_EQ(line.keys.size(), alone.keys.size() + 1);
  }
  EXPECT_NE(o.err.find("scribeplot-render: " + dir_ + "/missing.txt: File System:"), std::string::npos);

  // Four at a time: the same lines in the same order.
  std::vector<std::string> many = {"--no-settings", "--jobs", "4", "--info"};
  std::vector<std::string> one = {"--no-settings", "--jobs", "1", "--info"};
  for (int i = 0; i < 12; ++i) {
    const std::string text = i % 5 == 3 ? dir_ + "/missing.txt"
                                        : WriteFile(dir_ + "/t" + std::to_string(i) + ".txt", Lines(i * 7 + 1));
    many.push_back(text);
    one.push_back(text);
  }
  Outcome four = Run(many), alone = Run(one);
  EXPECT_EQ(four.status, 1);
  EXPECT_EQ(four.status, alone.status);
  EXPECT_EQ(four.out, alone.out);
  EXPECT_EQ(four.err, alone.err);
}

namespace {

// The worker processes a run has started (its children).
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream list(
      ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// Waits (up to 20 s) until a child of `pid` waits for a FIFO's writer; 0
// when none does.
pid_t ChildWaitingOnFifo(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    for (pid_t child : Children(pid)) {
      const std::string wchan = ReadFile("/proc/" + std::to_string(child) + "/wchan");
      if (wchan.find("partner") != std::string::npos || wchan.find("fifo") != std::string::npos) return child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace

// A worker that dies fails the file it was rendering, with a message; the
// file it had rendered before (not yet committed) is rendered again, and the
// files after it are rendered by a new worker.
TEST_F(CliProcess, ABatchWorkerThatDiesFailsItsFileAndTheOthersGoOn) {
  const std::string fifo = dir_ + "/slow.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string other = WriteFile(dir_ + "/other.txt", Lines(5));
  const std::vector<std::string> texts = {text_, fifo, other};
  std::vector<std::string> alone;
  for (const std::string& text : {text_, other}) {
    Outcome o = Run({"--no-settings", text, "-o", dir_ + "/alone.bmp"});
    ASSERT_EQ(o.status, 0) << o.err;
    alone.push_back(ReadFile(dir_ + "/alone.bmp"));
  }
  std::filesystem::create_directories(dir_ + "/out");
  Started run = Start({"--no-settings", "--jobs", "1", text_, fifo, other, "-o", dir_ + "/out/{name}.bmp"});
  const pid_t worker = ChildWaitingOnFifo(run.pid);
  ASSERT_NE(worker, 0);
  ::kill(worker, SIGKILL);
  Outcome o = Finish(run);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "scribeplot-render: " + fifo + ": the worker process rendering it was killed by signal " +
                       std::to_string(SIGKILL) + " (" + ::strsignal(SIGKILL) + "); its image was not written\n");
  EXPECT_TRUE(ReadFile(dir_ + "/out/six.bmp") == alone[0]);
  EXPECT_TRUE(ReadFile(dir_ + "/out/other.bmp") == alone[1]);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/slow.bmp"));
}

// On a terminal, a batch that runs longer than a second shows one line of
// progress, rewritten in place and cleared at the end; without a terminal,
// standard error holds the messages alone.
TEST_F(CliProcess, ABatchShowsItsProgressOnATerminalOnly) {
  const std::string fifo = dir_ + "/slow.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = dir_ + "/missing.txt";
  const std::vector<std::string> args = {"--no-settings", "--jobs", "1", missing, fifo, text_,
                                         "-o", dir_ + "/out/"};
  // The FIFO's text comes after a second and a half: the batch runs longer.
  auto feed = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "late\r\n", 6), 6);
    ::close(fd);
  };
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a file");
    int master = -1, slave = -1;
    if (terminal) {
      ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    Started run = Start(args, terminal ? slave : -1);
    if (terminal) ::close(slave);
    std::thread feeder(feed);
    std::string shown;
    if (terminal) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
      ::close(master);
    }
    feeder.join();
    Outcome o = Finish(run);
    if (!terminal) shown = o.err;
    EXPECT_EQ(o.status, 1);
    const std::string message = "scribeplot-render: " + missing + ": File System:";
    ASSERT_NE(shown.find(message), std::string::npos) << shown;
    const std::string line = "\r1/3 files, 1 failed";
    const size_t drawn = shown.find(line);
    if (!terminal) {
      EXPECT_EQ(drawn, std::string::npos) << shown;
      EXPECT_EQ(shown.find("files, "), std::string::npos) << shown;
      continue;
    }
    ASSERT_NE(drawn, std::string::npos) << shown;
    EXPECT_GT(drawn, shown.find(message));
    // Cleared at the end: the line's width in blanks, back to its start,
    // and nothing after it.
    const std::string cleared = "\r" + std::string(line.size() - 1, ' ') + "\r";
    ASSERT_GE(shown.size(), cleared.size());
    EXPECT_EQ(shown.substr(shown.size() - cleared.size()), cleared) << shown;
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/six.png"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/slow.png"));
  }
}
