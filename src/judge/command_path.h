#pragma once

#include <string>
#include <vector>

// Where the program to run is: found before any case folder becomes its working folder.
namespace pascals::judge {

// The absolute path of the executable file `command` names: a name with a slash taken from the
// current folder, one without looked up in PATH. Empty when there is none, or when it is a
// script whose interpreter is missing; `error` then holds the system's reason.
std::string command_path(const std::string& command, int& error);

// An argument of the command as the program gets it in its case folder: one that names an
// existing file or folder from the current folder becomes its absolute path ("scan.py" in
// "python3 scan.py"); every other argument stays as it is.
std::string argument_path(const std::string& argument);

// The interpreters that the script at `path` starts, in the order they start: its "#!" line's,
// and when that is env, the program env finds on PATH, and so on while each is a script. Empty
// for a program that is no script.
std::vector<std::string> interpreters_of(const std::string& path);

}  // namespace pascals::judge
