// The in-process scan: a run without a console, its records taken as the scanner finds them, its
// listing appended to the caller's string or written nowhere.
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

#include "listing/listing.h"
#include "pascals/scan.h"
#include "scanner/scanner.h"
#include "state/scan_state.h"
#include "streams/run_end.h"
#include "streams/source_text.h"
#include "streams/text_streams.h"

namespace pascals {

namespace {
// Requests of this size read a file in as few calls as reading it whole would take, while the
// block stays small beside the line buffer.
constexpr std::size_t file_block_size = std::size_t{1} << 16;
}  // namespace

struct Scanner::Run {
  TextStreams io;
  ScanState state;
  std::uint8_t* block = nullptr;  // malloc's, which fails without throwing
  bool owns_handle = false;       // the scan opened the file: it closes it
  Record given;                   // the end's record, once next() gave it
  bool ended_given = false;
  // Where the callback form hands the records, or null for the pull form.
  const RecordHandlers* handlers = nullptr;
  bool in_scan = false;  // scan() is handing records to handlers: the scanner is theirs to read

  explicit Run(std::string* listing) {
    io.console_input.system_handle = platform::no_handle;
    io.console_output.target = listing != nullptr ? OutputTarget::memory : OutputTarget::none;
    io.console_output.memory = listing;
    state.found.wanted = true;
    start_listing(state);
  }
  // Allocated with malloc, which returns null when memory runs out: the library's operator new,
  // even its non-throwing form, throws internally, and then the exception cannot be allocated.
  static void* operator new(std::size_t size) noexcept { return std::malloc(size); }
  static void operator delete(void* room) noexcept { std::free(room); }

  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    close();
    std::free(block);
  }

  // Reads `handle` a block at a time, or 256 bytes at a time when memory is too short for one.
  void read_from(platform::Handle handle) {
    block = static_cast<std::uint8_t*>(std::malloc(file_block_size));
    attach_source(io.source, handle, block, block != nullptr ? file_block_size : 0);
  }

  void close() {
    if (!owns_handle) return;
    platform::close_handle(io.source.stream.system_handle);
    owns_handle = false;
  }

  ScanStatus status() const { return {io.exit_status, io.exit_status != 0 ? io.system_error : 0}; }

  // The end's record; the file is closed once it is reached.
  EndRecord end() {
    close();
    const LineOffsets& lines = state.line_offsets;
    const Place place{state.current_line, state.line_length, source_offset(io.source),
                      lines.count != 0 ? lines.line_start : 0};
    return EndRecord{place, state.left_open, status()};
  }

  // A handler of this scan used the scanner: the scan ends here, records of its step not yet
  // handed over included, with a status that says so.
  void end_reentered() {
    io.run_ended = true;
    io.exit_status = status_reentered;
    io.system_error = 0;
    state.found.taken = FoundRecords::most_marks + 1;
  }
};

namespace {
// A run's record, or null when memory is short.
std::unique_ptr<Scanner::Run> new_run(std::string* listing) {
  return std::unique_ptr<Scanner::Run>(new Scanner::Run(listing));
}

constexpr ScanStatus out_of_memory{platform::out_of_memory, ENOMEM};

// The end of a scanner without a run: memory was short for it, it was moved from, or it was
// moved from in a handler of its own scan.
const Record& no_run_end(const ScanStatus& status) {
  static const Record short_of_memory = EndRecord{{}, LeftOpen::nothing, out_of_memory};
  static const Record moved_from = EndRecord{{}, LeftOpen::nothing, {status_moved_from, 0}};
  static const Record reentered = EndRecord{{}, LeftOpen::nothing, {status_reentered, 0}};
  if (status.number == status_moved_from) return moved_from;
  if (status.number == status_reentered) return reentered;
  return short_of_memory;
}

// A source that cannot be opened ends the run before it began, as a failed statement does.
void open_path(Scanner::Run& run, const char* path) {
  const platform::Handle file = open_source_file(run.io, path);
  if (file == platform::no_handle) {
    check_io(run.io);
    return;
  }
  run.read_from(file);
  run.owns_handle = true;
}

void read_descriptor(Scanner::Run& run, int descriptor) {
  if (platform::file_kind(descriptor).directory) {
    refuse_directory(run.io);
    check_io(run.io);
    return;
  }
  run.read_from(descriptor);
}

// Calls the caller's handler for a record of its kind; either handler may be null.
struct HandlerCaller {
  const RecordHandlers& handlers;
  void operator()(const SymbolRecord& symbol) const {
    if (handlers.symbol != nullptr) handlers.symbol(handlers.context, symbol);
  }
  void operator()(const MarkRecord& mark) const {
    if (handlers.mark != nullptr) handlers.mark(handlers.context, mark);
  }
};

// The library's scan: step after step until the run ends. With handlers, each step's records are
// handed over at once; without (the pull form), it stops at the first step that found any, and
// leaves them to be taken. Out of line, so that it stays the one caller of scan_step, whose code
// then lies within this loop.
[[gnu::noinline]] void scan_steps(Scanner::Run& run) {
  const RecordHandlers* const handlers = run.handlers;
  run_scan(run.state, run.io, [handlers](FoundRecords& found) {
    if (handlers == nullptr) return found.mark_count == 0 && !found.has_symbol;
    take_found(found, HandlerCaller{*handlers});
    return true;
  });
}

// The pull form's way to records: the next one found, where it lies, after as many scan steps
// as it takes to find one. Null at the end instead.
const Record* take_next_record(Scanner::Run& run) {
  for (;;) {
    if (const Record* record = take_one(run.state.found)) return record;
    if (run.io.run_ended) return nullptr;
    run.handlers = nullptr;
    scan_steps(run);
  }
}

// Hands every record of `run` to `handlers`, those a scanner left of its last step first, and
// returns the end's status.
ScanStatus deliver(Scanner::Run& run, const RecordHandlers& handlers) {
  // Cleared on every way out, a handler's exception included.
  struct InScan {
    bool& flag;
    explicit InScan(bool& f) : flag(f) { flag = true; }
    ~InScan() { flag = false; }
    InScan(const InScan&) = delete;
    InScan& operator=(const InScan&) = delete;
  } in_scan(run.in_scan);
  take_found(run.state.found, HandlerCaller{handlers});
  run.handlers = &handlers;
  if (!run.io.run_ended) scan_steps(run);
  return run.end().status;
}

}  // namespace

Scanner::Scanner(std::unique_ptr<Run> run) : run_(std::move(run)), no_run_status_(out_of_memory) {}

Scanner::Scanner(std::string_view source, std::string* listing)
    : run_(new_run(listing)), no_run_status_(out_of_memory) {
  if (run_ != nullptr) attach_memory_source(run_->io.source, source);
}

Scanner Scanner::open(const char* path, std::string* listing) {
  auto run = new_run(listing);
  if (run != nullptr) open_path(*run, path);
  return Scanner(std::move(run));
}

Scanner Scanner::read(int descriptor, std::string* listing) {
  auto run = new_run(listing);
  if (run != nullptr) read_descriptor(*run, descriptor);
  return Scanner(std::move(run));
}

// A scanner moved from in a handler of its own scan keeps its run, which the scan still reads,
// and the scan ends; the scanner moved to has none.
Scanner::Scanner(Scanner&& other) noexcept : no_run_status_(other.no_run_status_) {
  if (other.run_ != nullptr && other.run_->in_scan) {
    other.run_->end_reentered();
    no_run_status_ = {status_reentered, 0};
    return;
  }
  run_ = std::move(other.run_);
  other.no_run_status_ = {status_moved_from, 0};
}

Scanner& Scanner::operator=(Scanner&& other) noexcept {
  if (this == &other) return *this;
  if (run_ != nullptr && run_->in_scan) {  // this one's scan is running: it ends, and stays
    run_->end_reentered();
    return *this;
  }
  if (other.run_ != nullptr && other.run_->in_scan) {
    other.run_->end_reentered();
    run_.reset();
    no_run_status_ = {status_reentered, 0};
    return *this;
  }
  run_ = std::move(other.run_);
  no_run_status_ = other.no_run_status_;
  other.no_run_status_ = {status_moved_from, 0};
  return *this;
}

Scanner::~Scanner() = default;

ScanStatus Scanner::status() const {
  return run_ != nullptr ? run_->status() : no_run_status_;
}

const Record& Scanner::next() {
  if (run_ == nullptr) return no_run_end(no_run_status_);
  Run& run = *run_;
  if (run.in_scan) run.end_reentered();
  if (run.ended_given) return run.given;
  if (const Record* record = take_next_record(run)) return *record;
  run.given = run.end();
  run.ended_given = true;
  return run.given;
}

ScanStatus scan(Scanner& scanner, const RecordHandlers& handlers) {
  if (scanner.run_ == nullptr) return scanner.no_run_status_;
  Scanner::Run& run = *scanner.run_;
  if (run.in_scan) {  // from a handler of the scan already running: that one ends
    run.end_reentered();
    return run.status();
  }
  return deliver(run, handlers);
}

// The callback forms hold their run where they are called: they need no memory of their own.
ScanStatus scan_text(std::string_view source, const RecordHandlers& handlers,
                     std::string* listing) {
  Scanner::Run run(listing);
  attach_memory_source(run.io.source, source);
  return deliver(run, handlers);
}

ScanStatus scan_file(const char* path, const RecordHandlers& handlers, std::string* listing) {
  Scanner::Run run(listing);
  open_path(run, path);
  return deliver(run, handlers);
}

ScanStatus scan_descriptor(int descriptor, const RecordHandlers& handlers, std::string* listing) {
  Scanner::Run run(listing);
  read_descriptor(run, descriptor);
  return deliver(run, handlers);
}

}  // namespace pascals
