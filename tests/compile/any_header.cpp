// Every public header, for a compiler of another standard: before C++20 each one says at once
// what it needs.
#include "pascals/listing_form.h"
#include "pascals/records.h"
#include "pascals/scan.h"
#include "pascals/symbols.h"

int main() {
  return 0;
}
