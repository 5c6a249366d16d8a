#pragma once

#include <string_view>
#include <vector>

// pascals-judge course: a course's submissions built, judged, scored and summed up.
namespace pascals::course {

// The arguments after "course"; the process's exit status.
int course_main(const std::vector<std::string_view>& arguments);

}  // namespace pascals::course
