#pragma once

#include <sys/types.h>

// What a judged program started and the end of its case did not reach. The judge is the parent
// of every orphan its runs leave (a process that left its group, the sandbox's own processes)
// and reaps each as it comes, in a thread of its own, so that no zombie waits on it however many
// cases run; the children the runs wait for themselves are known, and left to them.
namespace pascals::judge {

// Makes the judge the parent of every process its runs leave behind, and starts reaping them.
void adopt_leftovers();

// fork(2), with the new child known before anything can reap it: its run reaps it, then calls
// `child_reaped`. In the child, nothing else has happened.
pid_t fork_watched();
void child_reaped(pid_t child);

// Stops reaping, then kills and reaps every process left: to be called once no case runs any
// more.
void end_leftovers();

}  // namespace pascals::judge
