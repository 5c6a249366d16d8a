#pragma once

#include <sys/types.h>

// What a judged program started and the end of its case did not reach. The judge is the parent
// of every orphan its runs leave (a process that left its group, the sandbox's own processes):
// the kernel gives each to the judge's first thread, which reaps them as they end while the
// other threads run the cases and wait for their own children, so that no zombie waits on the
// judge however many cases run.
namespace pascals::judge {

// Makes the judge the parent of every process its runs leave behind.
void adopt_leftovers();

// Reaping in the judge's first thread while others run cases: a child of that thread's own that
// waits, so that the reaping blocks until an orphan or it ends.
struct Reaping {
  pid_t waiting = -1;
};

// In the first thread, before the threads that run cases start.
Reaping start_reaping();

// In the first thread: reaps every orphan as it ends, until `stop_reaping`.
void reap_until_stopped(const Reaping& reaping);

// From any thread.
void stop_reaping(const Reaping& reaping);

// Kills and reaps every process left: to be called once no case runs any more.
void end_leftovers();

}  // namespace pascals::judge
