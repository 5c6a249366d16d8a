#pragma once

#include <string>

#include "course/course_file.h"

// A Gradescope autograder for a course: the judge's own build (its C++ runtime linked in, so it
// needs only the C library: glibc 2.36 or later, as on Gradescope's Ubuntu 24.04 image), the
// course file with its case folders, setup.sh and run_autograder.
namespace pascals::course {

// Writes the autograder's files to `folder`, made when missing; zip its contents to upload.
void write_autograder(const Course& course, const std::string& folder);

}  // namespace pascals::course
