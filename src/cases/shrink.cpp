#include "cases/shrink.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace pascals::cases {

namespace {
using Clock = std::chrono::steady_clock;

// The predicate's runs, counted against the budget.
struct Trials {
  const Predicate& still_fails;
  ShrinkBudget budget;
  Clock::time_point start = Clock::now();
  int runs = 0;
  bool spent = false;
};

// Whether `candidate` fails; false, without a run, once the budget is spent.
bool fails(Trials& trials, const std::string& candidate) {
  if (!trials.spent) {
    const std::chrono::duration<double> elapsed = Clock::now() - trials.start;
    trials.spent = trials.runs >= trials.budget.runs || elapsed.count() >= trials.budget.seconds;
  }
  if (trials.spent) return false;
  ++trials.runs;
  return trials.still_fails(candidate);
}

// The pieces a source is cut into, viewing a text that outlives them.
using Pieces = std::vector<std::string_view>;

std::string joined(const Pieces& pieces, std::size_t first, std::size_t after) {
  std::size_t size = 0;
  for (std::size_t k = first; k < after; ++k) size += pieces[k].size();
  std::string text;
  text.reserve(size);
  for (std::size_t k = first; k < after; ++k) text += pieces[k];
  return text;
}

std::string joined_without(const Pieces& pieces, std::size_t first, std::size_t after) {
  return joined(pieces, 0, first) + joined(pieces, after, pieces.size());
}

// Chunk k of `chunks` nearly equal chunks of `size` pieces: [first, after).
std::pair<std::size_t, std::size_t> chunk(std::size_t size, std::size_t chunks, std::size_t k) {
  return {k * size / chunks, (k + 1) * size / chunks};
}

// ddmin: the pieces that still fail, each one needed as far as the budget let it find out.
Pieces minimized(Pieces pieces, Trials& trials) {
  std::size_t chunks = 2;
  std::size_t resume = 0;  // where the last removal was, to go on from there
  while (pieces.size() >= 2 && !trials.spent) {
    chunks = std::min(chunks, pieces.size());
    bool reduced = false;
    // One chunk alone; with two chunks that is the other one's removal, tried below.
    // No candidate is even made once the budget is spent.
    for (std::size_t k = 0; chunks > 2 && k < chunks && !reduced && !trials.spent; ++k) {
      const auto [first, after] = chunk(pieces.size(), chunks, k);
      if (fails(trials, joined(pieces, first, after))) {
        pieces = Pieces(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                        pieces.begin() + static_cast<std::ptrdiff_t>(after));
        chunks = 2;
        resume = 0;
        reduced = true;
      }
    }
    // Every chunk but one.
    for (std::size_t tried = 0; tried < chunks && !reduced && !trials.spent; ++tried) {
      const std::size_t k = (resume + tried) % chunks;
      const auto [first, after] = chunk(pieces.size(), chunks, k);
      if (fails(trials, joined_without(pieces, first, after))) {
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                     pieces.begin() + static_cast<std::ptrdiff_t>(after));
        chunks = std::max<std::size_t>(chunks - 1, 2);
        resume = k;
        reduced = true;
      }
    }
    if (reduced) continue;
    if (chunks >= pieces.size()) break;
    chunks = std::min(chunks * 2, pieces.size());
    resume = 0;
  }
  return pieces;
}

// The lines of `text`, each with its line end: CR LF, LF or a lone CR.
Pieces lines_of(std::string_view text) {
  Pieces lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    if (crlf) ++at;
    if (crlf || text[at] == '\n' || text[at] == '\r') {
      lines.push_back(text.substr(start, at + 1 - start));
      start = at + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

Pieces bytes_of(std::string_view text) {
  Pieces bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) bytes.push_back(text.substr(at, 1));
  return bytes;
}
}  // namespace

ShrinkResult shrink(std::string_view source, const Predicate& still_fails, ShrinkBudget budget) {
  Trials trials{still_fails, budget};
  const Pieces lines = minimized(lines_of(source), trials);
  const std::string after_lines = joined(lines, 0, lines.size());
  const Pieces bytes = minimized(bytes_of(after_lines), trials);
  return {joined(bytes, 0, bytes.size()), trials.runs, trials.spent};
}

}  // namespace pascals::cases
