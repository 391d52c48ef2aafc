// scribeplot-render's batches run as jobs: the text files rendered N at a
// time by worker processes forked after the font set-up.
//
// Each worker takes one file at a time from the run (the parent), renders it
// as a run of its own would, and keeps what the file printed; the images it
// writes join a commit group of the platform (platform.h), committed every
// few files: the temporary files written, one syncfs, the renames, one flush
// a folder. Only then does the worker hand the files' messages, output and
// status back, and the parent prints them in the order of the files, so that
// a batch prints what `--jobs 1` prints whatever the number of jobs. Before a
// worker makes an image it asks the parent for the image's memory: the
// images of the jobs running at once stay within half of the memory
// available when the batch starts (one alone always runs). A worker that
// dies fails the file it was rendering, with a message; the files it had
// rendered but not yet committed are rendered again by another.
//
// When standard error is a terminal and the batch runs for more than a
// second, one progress line ("37/200 files, 2 failed") is kept up to date
// below the messages and cleared at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

// What a file of the batch gave: its exit status and what it printed.
struct CliFileOutcome {
  int status = 0;
  std::string out, err;
};

struct CliJobs {
  size_t files = 0;                 // the files, numbered 0 to files - 1
  std::vector<std::string> labels;  // each file as its messages name it
  unsigned jobs = 1;                // at most this many at once
  bool progress = false;            // keep the progress line on standard error
  // Renders file `index` in this process, printing on standard output and
  // error as a run of its own would; returns its exit status.
  std::function<int(size_t index)> render;
  // Called in the worker for a file whose image the group commit could not
  // put in place: prints the message a single run gives for it; returns the
  // file's status.
  std::function<int(size_t index, const GroupedCommit& failed)> commitFailed;
};

// Runs the batch; the outcome of each file, in file order (already printed).
std::vector<CliFileOutcome> RunCliJobs(const CliJobs& jobs);

// Inside a worker: waits until the parent lets an image of `bytes` bytes be
// made. Outside one (a single file) it returns at once.
void CliJobAwaitMemory(uint64_t bytes);

// The number of jobs when --jobs is not given: the processors this process
// may run on.
unsigned CliDefaultJobs();

// The memory an image of width x height pixels at `depth` bits takes while
// it is made and written: its bitmap, and as much again for the file's bytes.
uint64_t CliImageBytes(int width, int height, int depth);

// The memory grants: whether a job that needs `need` bytes may start while
// `granted` bytes are given to `running` jobs, within `cap` bytes. A job
// alone always may.
bool CliMayStart(uint64_t need, uint64_t granted, size_t running, uint64_t cap);

// The progress line's text: "37/200 files, 2 failed".
std::string CliProgressText(size_t done, size_t files, size_t failed);
