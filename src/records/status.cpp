// The texts of a scan's status.
#include <cstring>

#include "pascals/scan.h"
#include "platform/platform.h"

namespace pascals {

// Each view points at a string literal, so it stays valid after the call. A number without a case
// of its own gives "system error".
std::string_view status_text(int number) {
  switch (number) {
    case 0:
      return "scanned to its end";
    case 2:
      return "no such file";
    case 3:
      return "a directory on the path does not exist";
    case 4:
      return "too many open files";
    case 5:
      return "access refused, or a directory";
    case platform::out_of_memory:
      return "out of memory";
    case platform::value_too_large:
      return "a line of more positions than can be counted";
    case 101:
      return "the listing could not be written";
    case 162:
      return "input/output error";
    case status_reentered:
      return "a handler used the scanner of its own scan: the scan ended";
    case status_moved_from:
      return "the scanner was moved from";
    default:
      return "system error";
  }
}

std::string status_message(const ScanStatus& status) {
  // A status that is ok gives an empty string, not the text for 0.
  if (status.ok()) return {};
  std::string message(status_text(status.number));
  // The system's own text is added only for a nonzero code, and copied at once, since a later
  // strerror call may overwrite it.
  if (status.system_error != 0) {
    message += " (";
    message += std::strerror(status.system_error);
    message += ")";
  }
  return message;
}

}  // namespace pascals
