#pragma once

// The JSON the page's modules answer the worker with: printable ASCII only, every other byte of a
// string as \u00XX, so that the worker, which reads the answer as Latin-1, has each byte back as
// the code unit of the same number.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "escapes/json_string.h"

namespace pascals::page {

inline void append_bytes(std::string& out, std::string_view bytes) {
  escapes::append_json_string(out, bytes, {.high = escapes::HighBytes::escaped});
}

inline void append_number(std::string& out, std::int64_t value) {
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, value);
  out.append(text, written.ptr);
}

// `"key":` then the value, after a comma unless it opens its object.
inline void append_key(std::string& out, std::string_view key) {
  out += out.back() == '{' ? "\"" : ",\"";
  out += key;
  out += "\":";
}

// `json` ended by a NUL, in memory the caller releases with free(); null without memory.
inline char* released(const std::string& json) {
  auto* answer = static_cast<char*>(std::malloc(json.size() + 1));
  if (answer != nullptr) std::memcpy(answer, json.c_str(), json.size() + 1);
  return answer;
}

}  // namespace pascals::page
