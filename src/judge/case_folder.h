#pragma once

#include <string>

// The fresh folder each run of the program under test starts in.
namespace pascals::judge {

// A new, empty folder of its own under $TMPDIR (or /tmp): its path. Throws std::runtime_error
// when none can be made.
std::string make_case_folder();

// Removes `folder` and everything in it without following a symbolic link the program made: a
// link is removed as a link, never the file it names; folders the program made unreadable are
// opened up, and depth is no limit. Entries that cannot be removed are left.
void remove_case_folder(const std::string& folder);

}  // namespace pascals::judge
