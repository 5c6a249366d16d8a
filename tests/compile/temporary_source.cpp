// A scanner made from a string that dies at the end of its statement does not compile; made from
// a named string, it does (NAMED_SOURCE).
#include <string>

#include "pascals/scan.h"

std::string make_source() {
  return "program p;";
}

int main() {
#ifdef NAMED_SOURCE
  const std::string source = make_source();
  pascals::Scanner scanner(source);
#else
  pascals::Scanner scanner(make_source());
#endif
  return scanner.status().ok() ? 0 : 1;
}
