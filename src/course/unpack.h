#pragma once

#include <string>
#include <string_view>

// What a build left, taken out of its sandbox as a tar archive (GNU or ustar) and written to a
// folder of the host by the judge: regular files and folders only, every name checked. A
// hostile build's archive can name no place outside the folder: ".." and absolute names are
// refused, links are not made, and every folder is opened without following a link.
namespace pascals::course {

// Writes the archive's files into `folder`, an existing empty folder. Throws
// std::runtime_error for an archive that is cut short or names a place outside. Returns how
// many members were left out (links, devices).
int unpack_archive(std::string_view archive, const std::string& folder);

}  // namespace pascals::course
