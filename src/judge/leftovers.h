#pragma once

// What a judged program started and the end of its case did not reach: a process that left its
// process group (setsid, setpgid) outside the sandbox. The judge adopts every such orphan and
// ends it before the judge itself ends.
namespace pascals::judge {

// Makes the judge the parent of every process its runs leave behind.
void adopt_leftovers();

// Kills and reaps every process left: to be called once no case runs any more.
void end_leftovers();

}  // namespace pascals::judge
