#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "pascals/records.h"

// The scanner in-process: a source held in memory or named by a path, scanned by the same code
// as the console program, its records handed to the caller in the order the listing writes them.
// Nothing is written unless the listing is asked for; the process is never ended; no state is
// kept between calls, so any number of scans may run, one after another or at once in threads.
// The handlers are called on the calling thread, one record at a time.
namespace pascals {

// 0 when the source was scanned to its end; otherwise the error number the console program's
// report gives: 2 no such file, 3 a directory on the path does not exist, 4 too many open files,
// 5 access refused or the name is a directory, 12 out of memory, 36 a path of over 255
// characters, 162 an input/output error; any other is the system's error number. The records
// and the listing up to the failure have been handed over.
using ScanStatus = int;

// Scans `source`. With `listing`, appends to it the listing the console program writes for that
// source after its prompt, byte for byte (on a failure, up to it; no report is written).
// Without one, a source of 3 MiB or more is scanned in parts at once where the process may use
// three processors or more: the parts after the first on threads of the scan's own, which have
// all ended when it returns, their records kept until they are handed over in order.
ScanStatus scan_text(std::string_view source, const RecordHandlers& handlers,
                     std::string* listing = nullptr);

// Scans the file at `path`, opened for reading as the console program opens a typed name
// (backslashes become slashes).
ScanStatus scan_file(const char* path, const RecordHandlers& handlers,
                     std::string* listing = nullptr);

// The handlers that call `on_symbol(const SymbolRecord&)` and `on_mark(const MarkRecord&)`,
// which must outlive the scan.
template <typename OnSymbol, typename OnMark>
RecordHandlers record_handlers(std::pair<OnSymbol&, OnMark&>& callbacks) {
  using Callbacks = std::pair<OnSymbol&, OnMark&>;
  return {&callbacks,
          [](void* context, const SymbolRecord& record) {
            static_cast<Callbacks*>(context)->first(record);
          },
          [](void* context, const MarkRecord& record) {
            static_cast<Callbacks*>(context)->second(record);
          }};
}

template <typename OnSymbol, typename OnMark>
concept RecordCallables =
    std::invocable<OnSymbol&, const SymbolRecord&> && std::invocable<OnMark&, const MarkRecord&>;

// scan_text with two callables.
template <typename OnSymbol, typename OnMark>
requires RecordCallables<OnSymbol, OnMark> ScanStatus scan_text(std::string_view source,
                                                                OnSymbol&& on_symbol,
                                                                OnMark&& on_mark,
                                                                std::string* listing = nullptr) {
  std::pair<OnSymbol&, OnMark&> callbacks(on_symbol, on_mark);
  return scan_text(source, record_handlers(callbacks), listing);
}

// scan_file with two callables.
template <typename OnSymbol, typename OnMark>
requires RecordCallables<OnSymbol, OnMark> ScanStatus scan_file(const char* path,
                                                                OnSymbol&& on_symbol,
                                                                OnMark&& on_mark,
                                                                std::string* listing = nullptr) {
  std::pair<OnSymbol&, OnMark&> callbacks(on_symbol, on_mark);
  return scan_file(path, record_handlers(callbacks), listing);
}

}  // namespace pascals
