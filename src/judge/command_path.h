#pragma once

#include <string>

// Where the program to run is: found before any case folder becomes its working folder.
namespace pascals::judge {

// The absolute path of the executable file `command` names: a name with a slash taken from the
// current folder, one without looked up in PATH. Empty when there is none; `error` then holds the
// system's reason.
std::string command_path(const std::string& command, int& error);

}  // namespace pascals::judge
