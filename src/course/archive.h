#pragma once

#include <string>
#include <string_view>

// A submission goes into its build's sandbox, and what the build made comes out, as a tar
// archive: read by the judge, which may read what the sandbox's user may not, and unpacked in
// the sandbox by tar; what comes out is written to a folder of the host by the judge itself:
// regular files and folders only, every name checked. A hostile build's archive can name no
// place outside the folder: ".." and absolute names are refused, links are not made, and every
// folder is opened without following a link.
namespace pascals::course {

// The folder's files, folders and links as a GNU tar archive, in name order.
std::string pack_folder(const std::string& folder);

// Writes the archive's files into `folder`, an existing empty folder. Throws
// std::runtime_error for an archive that is cut short or names a place outside. Returns how
// many members were left out (links, devices).
int unpack_archive(std::string_view archive, const std::string& folder);

}  // namespace pascals::course
