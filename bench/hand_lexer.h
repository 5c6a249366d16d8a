#pragma once

// A lexer of the same symbols written by hand, as a parser writer might for speed alone: the
// source in memory, a token's kind and its bytes, and nothing else: no places, no listing, no
// values, no kept texts, no line reader; a control character ends a word. The yardstick the
// library's records are measured against.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bench {

enum class HandKind : std::uint8_t { word, integer, real, literal, special, illegal, end };

struct HandToken {
  HandKind kind = HandKind::end;
  std::size_t start = 0;  // its first byte
  std::size_t end = 0;    // just past its last
};

class HandLexer {
 public:
  explicit HandLexer(std::string_view source) : text_(source) {}

  HandToken next() {
    skip_blanks_and_comments();
    const std::size_t start = at_;
    if (at_ >= text_.size() || byte(at_) == 26) return {HandKind::end, start, start};
    const unsigned char c = byte(at_);
    if (is_letter(c)) {
      while (at_ < text_.size() && (is_letter(byte(at_)) || is_digit(byte(at_)))) ++at_;
      return {HandKind::word, start, at_};
    }
    if (is_digit(c)) return number(start);
    if (c == '\'') return literal(start);
    ++at_;
    switch (c) {
      case ':':
      case '<':
      case '>':
        if (at_ < text_.size() && (byte(at_) == '=' || (c == '<' && byte(at_) == '>'))) ++at_;
        return {HandKind::special, start, at_};
      case '.':
        if (at_ < text_.size() && byte(at_) == '.') ++at_;
        return {HandKind::special, start, at_};
      case '+':
      case '-':
      case '*':
      case '/':
      case '=':
      case '(':
      case ')':
      case '[':
      case ']':
      case ',':
      case ';':
      case '&':
      case '#':
        return {HandKind::special, start, at_};
      default:
        return {HandKind::illegal, start, at_};
    }
  }

 private:
  static bool is_letter(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
  }
  static bool is_digit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }

  void skip_blanks_and_comments() {
    for (;;) {
      while (at_ < text_.size() && byte(at_) <= ' ' && byte(at_) != 26) ++at_;
      if (at_ + 1 >= text_.size() || byte(at_) != '(' || byte(at_ + 1) != '*') return;
      at_ += 2;
      while (at_ + 1 < text_.size() && !(byte(at_) == '*' && byte(at_ + 1) == ')')) ++at_;
      at_ = at_ + 1 < text_.size() ? at_ + 2 : text_.size();
    }
  }

  HandToken number(std::size_t start) {
    while (at_ < text_.size() && is_digit(byte(at_))) ++at_;
    HandKind kind = HandKind::integer;
    if (at_ + 1 < text_.size() && byte(at_) == '.' && byte(at_ + 1) != '.') {
      kind = HandKind::real;
      ++at_;
      while (at_ < text_.size() && is_digit(byte(at_))) ++at_;
    }
    if (at_ < text_.size() && byte(at_) == 'e') {
      kind = HandKind::real;
      ++at_;
      if (at_ < text_.size() && (byte(at_) == '+' || byte(at_) == '-')) ++at_;
      while (at_ < text_.size() && is_digit(byte(at_))) ++at_;
    }
    return {kind, start, at_};
  }

  HandToken literal(std::size_t start) {
    for (++at_;; at_ += 2) {
      while (at_ < text_.size() && byte(at_) != '\'') ++at_;
      if (at_ + 1 >= text_.size() || byte(at_ + 1) != '\'') break;
    }
    at_ = at_ < text_.size() ? at_ + 1 : text_.size();
    return {HandKind::literal, start, at_};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace bench
