/* A scanner under test for the class of planted faults: the console program written from its
 * description, in the way a student might write it in C. Built with -DPLANTED=<fault> it has
 * that one fault (the names are those of `enum fault`); without, it is faithful. */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum fault {
  faithful,
  faithful_stdio,    /* writes through stdio, flushed after every statement, reads 64 KiB blocks */
  tab_stop,          /* tab stops at positions 9, 17, ... of the stored line, one too far */
  reserved_as_ident, /* "downto" missing from the reserved words */
  int_limit,         /* 2147483647 itself draws mark 21 */
  scale_limit,       /* a scale of 308 draws mark 21 */
  ctrl_z_mid,        /* a Ctrl-Z at the start of a line is dropped, not the end of the source */
  comment_double_star, /* a '*' that no ')' follows is passed over with the next character */
  caret_column,        /* the caret one column right of its place */
  no_empty_line,       /* no empty line after a line of marks */
  writes_stderr,       /* says "done" on standard error at the end */
  exit_loses_output,   /* the run-time error report written through stdio and lost by _exit */
  word_split,          /* a word ends after 11 characters, the rest is a word of its own */
  signed_char,         /* bytes above 127 taken as negative, so skipped like blanks */
  long_line_cut,       /* a line is stored up to 79 positions, the rest dropped */
  no_final_enter,      /* ends without reading the line after " Source completed" */
  name_19              /* keeps 19 characters of the typed name */
};

#ifndef PLANTED
#define PLANTED faithful
#endif
static const enum fault planted = PLANTED;

enum { buffer_size = 256, max_name = 20, max_word = 10, max_literal = 79 };
enum { ctrl_z = 26 };

/* The symbols' printed names, in the order of their ordinals. */
static const char* const symbol_names[] = {
    "intcon",     "realcon",  "charcon",  "stringt",   "notsy",   "plus",    "minus",  "times",
    "idiv",       "rdiv",     "imod",     "andsy",     "orsy",    "egl",     "neg",    "gtr",
    "geg",        "lss",      "leg",      "lparent",   "rparent", "lbrack",  "rbrack", "comma",
    "semicolon",  "period",   "colon",    "becomes",   "constsy", "typesy",  "varsy",  "functionsy",
    "procedursy", "arraysy",  "recordsy", "programsy", "ident",   "beginsy", "ifsy",   "casesy",
    "repeatsy",   "whilesy",  "forsy",    "endsy",     "elsesy",  "untilsy", "ofsy",   "dosy",
    "tosy",       "downtosy", "thensy"};
enum symbol {
  no_symbol = -1, /* a comment or a character passed over */
  intcon,
  realcon,
  charcon,
  stringt,
  notsy,
  plus,
  minus,
  times,
  idiv,
  rdiv,
  imod,
  andsy,
  orsy,
  egl,
  neg,
  gtr,
  geg,
  lss,
  leg,
  lparent,
  rparent,
  lbrack,
  rbrack,
  comma,
  semicolon,
  period,
  colon,
  becomes,
  constsy,
  typesy,
  varsy,
  functionsy,
  procedursy,
  arraysy,
  recordsy,
  programsy,
  ident,
  beginsy,
  ifsy,
  casesy,
  repeatsy,
  whilesy,
  forsy,
  endsy,
  elsesy,
  untilsy,
  ofsy,
  dosy,
  tosy,
  downtosy,
  thensy
};

struct keyword {
  const char* text;
  enum symbol symbol;
};
static const struct keyword keywords[] = {
    {"and", andsy},         {"array", arraysy},   {"begin", beginsy},
    {"case", casesy},       {"const", constsy},   {"div", idiv},
    {"do", dosy},           {"downto", downtosy}, {"else", elsesy},
    {"end", endsy},         {"for", forsy},       {"function", functionsy},
    {"if", ifsy},           {"mod", imod},        {"not", notsy},
    {"of", ofsy},           {"or", orsy},         {"procedure", procedursy},
    {"program", programsy}, {"record", recordsy}, {"repeat", repeatsy},
    {"then", thensy},       {"to", tosy},         {"type", typesy},
    {"until", untilsy},     {"var", varsy},       {"while", whilesy}};

/* A stream of standard input or of the source file, read through a buffer of its own. */
struct input {
  int fd;
  unsigned char buffer[65536];
  size_t block; /* bytes a read request asks for */
  size_t position, filled;
  int at_eof; /* standard input gave 0 bytes once: it stays at its end */
};

struct scan {
  struct input console;
  struct input file;
  struct input* source;
  unsigned char out[buffer_size];
  size_t out_used;
  unsigned char* line; /* positions 1..line_length; the line end at line_length */
  long capacity, line_length, column, line_number, error_column;
  int ch;
};

/* Places of failure, stable from run to run. */
enum place {
  place_open = 0x00401A20,
  place_read = 0x00401B44,
  place_write = 0x00401C08,
  place_memory = 0x00401D10,
  place_main = 0x00402000
};

static void report_and_exit(struct scan* s, int number, unsigned place) {
  char text[160];
  const int length =
      snprintf(text, sizeof text, "Runtime error %d at 0x%08X\r\n  0x%08X\r\n  0x%08X\r\n\r\n",
               number, place, place, (unsigned)place_main);
  (void)s;
  if (planted == exit_loses_output) {
    fputs(text, stdout);
    _exit(number);
  }
  /* Not checked: a failed output loses the report, and the status still tells. */
  if (length > 0 && write(1, text, (size_t)length) < 0) {
  }
  exit(number);
}

/* Hands the statement's bytes to the system: one write, continued until all are taken. */
static void end_statement(struct scan* s) {
  size_t done = 0;
  if (planted == faithful_stdio) {
    if (fwrite(s->out, 1, s->out_used, stdout) != s->out_used || fflush(stdout) != 0) {
      report_and_exit(s, 101, place_write);
    }
    s->out_used = 0;
    return;
  }
  while (done < s->out_used) {
    const ssize_t put = write(1, s->out + done, s->out_used - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      struct pollfd ready = {.fd = 1, .events = POLLOUT, .revents = 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (put <= 0) report_and_exit(s, 101, place_write);
    done += (size_t)put;
  }
  s->out_used = 0;
}

static void put_byte(struct scan* s, int c) {
  if (s->out_used == sizeof s->out) end_statement(s);
  s->out[s->out_used++] = (unsigned char)c;
}

static void put_text(struct scan* s, const char* text) {
  while (*text != '\0') put_byte(s, (unsigned char)*text++);
}

static void put_line_end(struct scan* s) {
  put_byte(s, '\r');
  put_byte(s, '\n');
}

/* The system's error number as the program reports it. */
static int error_number(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EACCES:
    case EPERM:
      return 5;
    case EMFILE:
    case ENFILE:
      return 4;
    case EIO:
      return 162;
    default:
      return error;
  }
}

static void refill(struct scan* s, struct input* in) {
  in->position = 0;
  in->filled = 0;
  if (in->at_eof) return;
  for (;;) {
    const ssize_t got = read(in->fd, in->buffer, in->block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      struct pollfd ready = {.fd = in->fd, .events = POLLIN, .revents = 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (got < 0) report_and_exit(s, error_number(errno), place_read);
    if (got == 0 && in->fd == 0) in->at_eof = 1;
    in->filled = (size_t)got;
    return;
  }
}

/* The next byte, or -1 at the end of the data; not consumed. */
static int peek(struct scan* s, struct input* in) {
  if (in->position == in->filled) refill(s, in);
  return in->position == in->filled ? -1 : in->buffer[in->position];
}

static int take(struct scan* s, struct input* in) {
  const int c = peek(s, in);
  if (c >= 0) ++in->position;
  return c;
}

/* The rest of a console line, its line end included. */
static void skip_line(struct scan* s) {
  for (;;) {
    const int c = take(s, &s->console);
    if (c < 0 || c == '\n') return;
    if (c == '\r') {
      if (peek(s, &s->console) == '\n') take(s, &s->console);
      return;
    }
  }
}

static void finish_run(struct scan* s) {
  if (planted != no_final_enter) skip_line(s);
  if (planted == writes_stderr) fputs("done\n", stderr);
  exit(0);
}

static void store(struct scan* s, int c) {
  if (s->line_length + 1 >= s->capacity) {
    const long grown = s->capacity * 2;
    unsigned char* const line = realloc(s->line, (size_t)grown);
    if (line == NULL) report_and_exit(s, 12, place_memory);
    s->line = line;
    s->capacity = grown;
  }
  s->line[++s->line_length] = (unsigned char)c;
}

/* Lists the next source line and stores it, or ends the run at the end of the source. */
static void read_line(struct scan* s) {
  int c = peek(s, s->source);
  if (planted == ctrl_z_mid) {
    while (c == ctrl_z && s->line_number > 0) {
      take(s, s->source);
      c = peek(s, s->source);
    }
  }
  if (c < 0 || c == ctrl_z) {
    put_line_end(s);
    end_statement(s);
    put_text(s, " Source completed");
    put_line_end(s);
    end_statement(s);
    finish_run(s);
  }
  if (s->error_column != 0) {
    if (planted != no_empty_line) put_line_end(s);
    end_statement(s);
    s->error_column = 0;
  }
  put_line_end(s);
  end_statement(s);
  {
    char number[24];
    snprintf(number, sizeof number, "%5ld  ", s->line_number);
    put_text(s, number);
    end_statement(s);
  }
  ++s->line_number;
  s->line_length = 0;
  s->column = 0;
  for (c = peek(s, s->source); c >= 0 && c != '\r' && c != '\n'; c = peek(s, s->source)) {
    take(s, s->source);
    if (c >= 32) {
      put_byte(s, c);
      end_statement(s);
      store(s, c);
    } else if (c == '\t') {
      do {
        put_byte(s, ' ');
        end_statement(s);
        store(s, ' ');
      } while (s->line_length % 8 != (planted == tab_stop ? 0 : 1));
    }
  }
  put_line_end(s);
  end_statement(s);
  if (c < 0) {
    c = ctrl_z;
  } else {
    take(s, s->source);
    if (c == '\r' && peek(s, s->source) == '\n') take(s, s->source);
    c = '\n';
  }
  if (planted == long_line_cut && s->line_length > 79) s->line_length = 79;
  store(s, c);
}

static void next_char(struct scan* s) {
  if (s->column == s->line_length) read_line(s);
  ++s->column;
  s->ch = s->line[s->column];
  if (planted == signed_char) s->ch = (signed char)s->ch;
}

static void mark_error(struct scan* s, int number) {
  char text[32];
  const long column = s->column + (planted == caret_column ? 1 : 0);
  if (s->error_column == 0) {
    put_text(s, " ****");
    end_statement(s);
  }
  if (column <= s->error_column) return;
  for (long blank = s->error_column; blank < column; ++blank) put_byte(s, ' ');
  snprintf(text, sizeof text, "^%2d", number);
  put_text(s, text);
  end_statement(s);
  s->error_column = column + 3;
}

static int is_letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static int is_digit(int c) {
  return c >= '0' && c <= '9';
}

static enum symbol scan_word(struct scan* s) {
  char word[max_word + 1];
  size_t count = 0;
  size_t k;
  do {
    if (count < max_word) {
      word[count] = (char)(s->ch >= 'A' && s->ch <= 'Z' ? s->ch + 32 : s->ch);
    } else if (planted == word_split && count == max_word + 1) {
      break;
    }
    ++count;
    next_char(s);
  } while (is_letter(s->ch) || is_digit(s->ch));
  word[count < max_word ? count : max_word] = '\0';
  for (k = 0; k < sizeof keywords / sizeof keywords[0]; ++k) {
    if (planted == reserved_as_ident && keywords[k].symbol == downtosy) continue;
    if (strcmp(word, keywords[k].text) == 0) return keywords[k].symbol;
  }
  return ident;
}

/* The written exponent, added to `exponent`; saturated far beyond any scale that passes. */
static void read_exponent(struct scan* s, long long* exponent) {
  long long sign = 1, value = 0;
  next_char(s);
  if (s->ch == '+') {
    next_char(s);
  } else if (s->ch == '-') {
    next_char(s);
    sign = -1;
  }
  while (is_digit(s->ch)) {
    value = value * 10 + (s->ch - '0');
    if (value > 1000000000) value = 1000000000;
    next_char(s);
  }
  *exponent += sign * value;
}

static void apply_exponent(struct scan* s, long long digits, long long exponent) {
  if (digits + exponent > (planted == scale_limit ? 307 : 308)) mark_error(s, 21);
}

static enum symbol scan_number(struct scan* s) {
  long long value = 0, digits = 0, exponent = 0;
  while (is_digit(s->ch)) {
    if (digits < 16) value = value * 10 + (s->ch - '0');
    ++digits;
    next_char(s);
  }
  if (digits > 15 || value > (planted == int_limit ? 2147483646 : 2147483647)) {
    mark_error(s, 21);
    digits = 0;
  }
  if (s->ch == '.') {
    next_char(s);
    if (s->ch == '.') {
      s->ch = ':';
      return intcon;
    }
    while (is_digit(s->ch)) {
      --exponent;
      next_char(s);
    }
    if (s->ch == 'e') read_exponent(s, &exponent);
    if (exponent != 0) apply_exponent(s, digits, exponent);
    return realcon;
  }
  if (s->ch == 'e') {
    read_exponent(s, &exponent);
    if (exponent != 0) apply_exponent(s, digits, exponent);
    return realcon;
  }
  return intcon;
}

static enum symbol scan_literal(struct scan* s) {
  long count = 0;
  for (;;) {
    next_char(s);
    while (s->ch != '\'') {
      if (count < max_literal) ++count;
      next_char(s);
    }
    next_char(s);
    if (s->ch != '\'') break;
    if (count < max_literal) ++count;
  }
  if (count == 0) {
    mark_error(s, 38);
    return charcon;
  }
  return count == 1 ? charcon : stringt;
}

static void skip_comment(struct scan* s) {
  next_char(s);
  for (;;) {
    if (s->ch == '*') {
      next_char(s);
      if (s->ch == ')') break;
      if (planted == comment_double_star) next_char(s);
    } else {
      next_char(s);
    }
  }
  next_char(s);
}

/* The symbol of a character that is neither a letter nor a digit, or no_symbol. */
static enum symbol scan_other(struct scan* s) {
  const int c = s->ch;
  switch (c) {
    case ':':
      next_char(s);
      if (s->ch != '=') return colon;
      next_char(s);
      return becomes;
    case '<':
      next_char(s);
      if (s->ch == '=') {
        next_char(s);
        return leg;
      }
      if (s->ch == '>') {
        next_char(s);
        return neg;
      }
      return lss;
    case '>':
      next_char(s);
      if (s->ch != '=') return gtr;
      next_char(s);
      return geg;
    case '.':
      next_char(s);
      if (s->ch != '.') return period;
      next_char(s);
      return colon;
    case '\'':
      return scan_literal(s);
    case '(':
      next_char(s);
      if (s->ch != '*') return lparent;
      skip_comment(s);
      return no_symbol;
    default:
      break;
  }
  {
    static const char singles[] = "#&)*+,-/;=[]";
    static const enum symbol symbols[] = {neg,   andsy, rparent,   times, plus,   comma,
                                          minus, rdiv,  semicolon, egl,   lbrack, rbrack};
    const char* const found = c > 0 ? strchr(singles, c) : NULL;
    if (found != NULL) {
      next_char(s);
      return symbols[found - singles];
    }
  }
  mark_error(s, 24);
  next_char(s);
  return no_symbol;
}

static void scan_symbol(struct scan* s) {
  enum symbol symbol = no_symbol;
  while (symbol == no_symbol) {
    while (s->ch <= ' ') next_char(s);
    if (is_letter(s->ch)) {
      symbol = scan_word(s);
    } else if (is_digit(s->ch)) {
      symbol = scan_number(s);
    } else {
      symbol = scan_other(s);
    }
  }
  put_text(s, symbol_names[symbol]);
  put_byte(s, ' ');
  end_statement(s);
}

/* Opens the typed name as the source, or reports why it cannot be. */
static void open_source(struct scan* s, char* name) {
  struct stat status;
  size_t k;
  const size_t length = strlen(name);
  if (length == 0) {
    s->source = &s->console;
    return;
  }
  for (k = 0; k < length; ++k) {
    if (name[k] == '\\') name[k] = '/';
  }
  s->file.fd = open(name, O_RDONLY | O_CLOEXEC);
  if (s->file.fd < 0) {
    int error = error_number(errno);
    if (error == 2) {
      /* A missing folder on the path, or a name ending in a separator, is error 3. */
      char* const slash = strrchr(name, '/');
      if (slash != NULL && slash[1] == '\0') {
        error = 3;
      } else if (slash != NULL) {
        *slash = '\0';
        if (slash != name && stat(name, &status) != 0) error = 3;
      }
    }
    report_and_exit(s, error, place_open);
  }
  if (fstat(s->file.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    report_and_exit(s, 5, place_open);
  }
  s->source = &s->file;
}

static struct scan state;

int main(void) {
  struct scan* const s = &state;
  char name[max_name + 1];
  size_t taken = 0;
  const size_t kept = planted == name_19 ? max_name - 1 : max_name;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  s->console.fd = 0;
  s->console.block = buffer_size;
  s->file.block = planted == faithful_stdio ? sizeof s->file.buffer : buffer_size;
  s->capacity = 128;
  s->line = malloc((size_t)s->capacity);
  if (s->line == NULL) report_and_exit(s, 12, place_memory);
  put_line_end(s);
  end_statement(s);
  put_text(s, "Pascal-S compiler/interpreter");
  put_line_end(s);
  end_statement(s);
  put_text(s, "Enter name of file to be compiled: ");
  end_statement(s);
  for (;;) {
    const int c = peek(s, &s->console);
    if (c < 0 || c == '\r' || c == '\n' || taken == max_name) break;
    take(s, &s->console);
    if (taken < kept) name[taken] = (char)c;
    ++taken;
  }
  name[taken < kept ? taken : kept] = '\0';
  skip_line(s);
  open_source(s, name);
  s->ch = ' ';
  for (;;) scan_symbol(s);
}
