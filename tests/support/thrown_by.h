#pragma once

#include <stdexcept>
#include <string>

namespace pascals::testing {

// The message of what `action` throws, or "nothing thrown".
template <typename Action>
std::string thrown_by(Action action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "nothing thrown";
}

}  // namespace pascals::testing
