#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "pascals/language.h"
#include "pascals/records.h"

// The scanner in-process: a source held in memory, an open file or a path, scanned by the same
// code as the console program, its records given in the order the listing writes them. Nothing
// is written unless the listing is asked for; the process is never ended; no thread is started;
// no state is kept between scans, so any number of them may run, one after another or at once in
// threads of the caller's. As in the console program, a Ctrl-Z (26) at the start of a line ends
// the source: nothing after it is read.
namespace pascals {

// The pull form: records one at a time, as a parser asks for them.
//   pascals::Scanner scanner(source);
//   for (;;) {
//     const pascals::Record& record = scanner.next();
//     if (const auto* end = std::get_if<pascals::EndRecord>(&record)) break;
//     ...
//   }
class Scanner {
 public:
  // Bytes held in memory, read where they lie: they must outlive the scanner. With `listing`,
  // the listing the console program writes for that source after its prompt is appended to it,
  // byte for byte, as the records are given (on a failure, up to it; no report is written).
  explicit Scanner(std::string_view source, std::string* listing = nullptr);

  // A string that dies at the end of the statement cannot be the source of a scanner that lives
  // on: `Scanner scanner(make_string())` does not compile. Name the string, or use scan_text.
  template <typename Text>
  requires std::is_same_v<std::remove_const_t<Text>, std::string> Scanner(
      Text&& source, std::string* listing = nullptr)
  = delete;

  // The file at `path`, opened for reading as given: no name rules, no length limit below the
  // system's; a directory is refused (status 5). It is read in large blocks, is not inherited by
  // programs the caller starts, and is closed when the end is reached or the scanner destroyed,
  // whichever comes first. A file that cannot be opened gives an end record at once, with the
  // failure's status.
  static Scanner open(const char* path, std::string* listing = nullptr);

  // The file open on POSIX descriptor `descriptor` (a file, a pipe, standard input), read as it
  // comes in; it is left open.
  static Scanner read(int descriptor, std::string* listing = nullptr);

  Scanner(Scanner&&) noexcept;
  Scanner& operator=(Scanner&&) noexcept;
  ~Scanner();

  // The next record: a symbol or a mark, in the order the listing writes them, and at the end an
  // EndRecord, given again at every later call. The record, and the texts it views, stay valid
  // until the next call. A scanner that memory was too short for gives the end at once, with
  // status 12; one moved from, with status_moved_from. Called from a handler of this scanner's
  // own scan(), it ends that scan instead: the end comes, with status_reentered, which scan()
  // returns.
  const Record& next();

  // How the scan stands: a failure as soon as it ended the scan, before the end record is
  // pulled (the records found before it still come); ok while it goes on and after a whole scan.
  ScanStatus status() const;

  struct Run;  // how a scan is held, which callers need not know

 private:
  friend ScanStatus scan(Scanner& scanner, const RecordHandlers& handlers);
  explicit Scanner(std::unique_ptr<Run> run);
  std::unique_ptr<Run> run_;
  // The end's status while run_ is null: memory was short for it, or it was moved away.
  ScanStatus no_run_status_;
};

// The callback form: every record of `scanner` to `handlers`, in order, and the status the end
// record gives. A handler may ask the scanner's status(); its next(), a scan() of it, or a move
// from it ends the scan with status_reentered, and no record comes after. A handler that throws
// leaves nothing behind: the file a scan opened is closed as the exception passes. scan_text,
// scan_file and scan_descriptor are this loop on a scanner of their own, held on the caller's
// stack: they need no heap memory but for a line's characters (and a literal's over several
// lines) and, for a file, a block to read it into (without it, a file is read 256 bytes at a
// time).
ScanStatus scan(Scanner& scanner, const RecordHandlers& handlers);

// scan of a source held in memory (see Scanner's constructor).
ScanStatus scan_text(std::string_view source, const RecordHandlers& handlers,
                     std::string* listing = nullptr);

// scan of the file at `path` (see Scanner::open).
ScanStatus scan_file(const char* path, const RecordHandlers& handlers,
                     std::string* listing = nullptr);

// scan of the file open on `descriptor` (see Scanner::read).
ScanStatus scan_descriptor(int descriptor, const RecordHandlers& handlers,
                           std::string* listing = nullptr);

// What a status's number means ("no such file"), in the console report's terms; for a number
// that is the system's own code, "system error".
std::string_view status_text(int number);

// A status for people: "no such file (No such file or directory)": the number's text, and the
// system's own text for its code when it has one. Empty for a scan that reached its end.
std::string status_message(const ScanStatus& status);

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

// scan_descriptor with two callables.
template <typename OnSymbol, typename OnMark>
requires RecordCallables<OnSymbol, OnMark> ScanStatus scan_descriptor(
    int descriptor, OnSymbol&& on_symbol, OnMark&& on_mark, std::string* listing = nullptr) {
  std::pair<OnSymbol&, OnMark&> callbacks(on_symbol, on_mark);
  return scan_descriptor(descriptor, record_handlers(callbacks), listing);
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
