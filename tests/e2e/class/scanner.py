"""A scanner under test for the class of planted faults: the console program written from its
description, the way a student might write it in Python 3. The one-line file `planted` beside
this script names its fault (one of FAULTS); without that file it is faithful."""
import os
import signal
import stat
import sys

FAULTS = {
    "faithful",
    "faithful_whole",  # reads 64 KiB blocks; output handed over only before it waits to read
    "lf_line_end",  # ends its output lines with LF alone
    "no_blank_after_name",  # writes no blank after the last name of a line
    "digit_limit",  # allows 16 digits in an integer part
    "lone_cr",  # takes a lone CR for a character it drops, not for a line end
    "range_after_int",  # scans "1..5" as the real "1." and a period
    "mark_number",  # marks an empty literal with 24
    "case_sensitive",  # knows the reserved words in lower case only
    "string_split",  # a quoted literal ends after 79 characters
    "last_line_lost",  # a last line without a line end is not listed
    "mark_spacing",  # writes a mark within three columns of the previous one
    "control_listed",  # lists control characters instead of dropping them
    "no_final_enter",  # ends without reading the line after " Source completed"
    "name_19",  # keeps 19 characters of the typed name
    "writes_stderr",  # says that it is done on standard error
}


def planted_fault():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "planted")
    try:
        with open(path, encoding="ascii") as file:
            name = file.read().strip()
    except FileNotFoundError:
        return "faithful"
    if name not in FAULTS:
        raise SystemExit("unknown planted fault: " + name)
    return name


PLANTED = planted_fault()

NAMES = (
    "intcon realcon charcon stringt notsy plus minus times idiv rdiv imod andsy orsy egl neg gtr "
    "geg lss leg lparent rparent lbrack rbrack comma semicolon period colon becomes constsy typesy "
    "varsy functionsy procedursy arraysy recordsy programsy ident beginsy ifsy casesy repeatsy "
    "whilesy forsy endsy elsesy untilsy ofsy dosy tosy downtosy thensy"
).split()
RESERVED = {
    "and": "andsy", "array": "arraysy", "begin": "beginsy", "case": "casesy", "const": "constsy",
    "div": "idiv", "do": "dosy", "downto": "downtosy", "else": "elsesy", "end": "endsy",
    "for": "forsy", "function": "functionsy", "if": "ifsy", "mod": "imod", "not": "notsy",
    "of": "ofsy", "or": "orsy", "procedure": "procedursy", "program": "programsy",
    "record": "recordsy", "repeat": "repeatsy", "then": "thensy", "to": "tosy", "type": "typesy",
    "until": "untilsy", "var": "varsy", "while": "whilesy",
}
SINGLES = {
    ord("#"): "neg", ord("&"): "andsy", ord(")"): "rparent", ord("*"): "times",
    ord("+"): "plus", ord(","): "comma", ord("-"): "minus", ord("/"): "rdiv",
    ord(";"): "semicolon", ord("="): "egl", ord("["): "lbrack", ord("]"): "rbrack",
}
LETTERS = set(range(ord("a"), ord("z") + 1)) | set(range(ord("A"), ord("Z") + 1))
DIGITS = set(range(ord("0"), ord("9") + 1))
CTRL_Z = 26
LINE_END = "\n" if PLANTED == "lf_line_end" else "\r\n"


class Failure(Exception):
    """A failed console or file operation: the run ends with its report."""

    def __init__(self, number, place):
        super().__init__(number)
        self.number = number
        self.place = place


class Finished(Exception):
    """The source has ended and the closing text is written."""


class Input:
    """Standard input or the source file, read through a buffer of its own."""

    def __init__(self, fd, block):
        self.fd, self.block = fd, block
        self.data, self.position, self.ended = b"", 0, False

    def peek(self, offset=0):
        """The byte `offset` places after the next one, or -1 past the end; not consumed."""
        while self.position + offset >= len(self.data) and not self.ended:
            try:
                more = os.read(self.fd, self.block)
            except InterruptedError:
                continue
            except OSError as error:
                raise Failure(error_number(error.errno), 0x0040A104) from error
            if not more:
                # Standard input stays at its end once it has given nothing.
                self.ended = self.fd == 0
                break
            self.data = self.data[self.position :] + more
            self.position = 0
        at = self.position + offset
        return self.data[at] if at < len(self.data) else -1

    def take(self):
        byte = self.peek()
        if byte >= 0:
            self.position += 1
        return byte

    def skip_line(self):
        while True:
            byte = self.take()
            if byte < 0 or byte == 10:
                return
            if byte == 13:
                if self.peek() == 10:
                    self.take()
                return


def error_number(errno):
    import errno as codes

    return {
        codes.ENOENT: 2, codes.ENOTDIR: 3, codes.EACCES: 5, codes.EPERM: 5, codes.EMFILE: 4,
        codes.ENFILE: 4, codes.EIO: 162,
    }.get(errno, errno)


class Scanner:
    def __init__(self, console):
        self.console = console
        self.source = None
        self.pending = bytearray()
        self.line = [0]
        self.column = 0
        self.line_number = 0
        self.error_column = 0
        self.ch = 32

    def write(self, text):
        """One output statement, handed to the system at once."""
        data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
        if PLANTED == "faithful_whole":
            self.pending += data
            return
        self.hand_over(data)

    def hand_over(self, data):
        view = memoryview(data)
        while view:
            try:
                put = os.write(1, view)
            except InterruptedError:
                continue
            except OSError as error:
                raise Failure(101, 0x0040A208) from error
            view = view[put:]

    def flush(self):
        data, self.pending = bytes(self.pending), bytearray()
        self.hand_over(data)

    def read_line(self):
        source = self.source
        byte = source.peek()
        if PLANTED == "last_line_lost" and byte >= 0 and byte != CTRL_Z and not self.line_has_end():
            byte = -1
        if byte < 0 or byte == CTRL_Z:
            self.write(LINE_END)
            self.write(" Source completed" + LINE_END)
            self.flush()
            raise Finished()
        if self.error_column != 0:
            self.write(LINE_END)
            self.error_column = 0
        self.write(LINE_END)
        self.write("%5d  " % self.line_number)
        self.line_number += 1
        line = [0]
        listed = bytearray()
        while True:
            byte = source.peek()
            if byte < 0 or byte == 10 or (byte == 13 and not self.cr_dropped()):
                break
            source.take()
            if byte >= 32 or (PLANTED == "control_listed" and byte not in (9, 13)):
                line.append(byte)
                listed.append(byte)
            elif byte == 9:
                line.append(32)
                listed.append(32)
                while (len(line) - 1) % 8 != 1:
                    line.append(32)
                    listed.append(32)
            if PLANTED != "faithful_whole":
                self.write(listed)
                listed = bytearray()
        self.write(bytes(listed) + LINE_END.encode())
        if byte < 0:
            line.append(CTRL_Z)
        else:
            source.take()
            if byte == 13 and source.peek() == 10:
                source.take()
            line.append(10)
        self.line = line
        self.column = 0

    def cr_dropped(self):
        """Whether the CR at hand is dropped as a control character (only with lone_cr)."""
        return PLANTED == "lone_cr" and self.source.peek(1) != 10

    def line_has_end(self):
        """Whether a line end follows before the end of the source (only with last_line_lost)."""
        offset = 0
        while True:
            byte = self.source.peek(offset)
            if byte < 0:
                return False
            if byte in (10, 13):
                return True
            offset += 1

    def next_char(self):
        if self.column == len(self.line) - 1:
            self.read_line()
        self.column += 1
        self.ch = self.line[self.column]

    def mark_error(self, number):
        if PLANTED == "mark_number" and number == 38:
            number = 24
        if self.error_column == 0:
            self.write(" ****")
        if self.column <= self.error_column and PLANTED != "mark_spacing":
            return
        blanks = max(self.column - self.error_column, 1)
        self.write(" " * blanks + "^%2d" % number)
        self.error_column = self.column + 3

    def scan_word(self):
        word = ""
        while True:
            if len(word) < 10:
                c = chr(self.ch)
                word += c if PLANTED == "case_sensitive" else c.lower()
            self.next_char()
            if self.ch not in LETTERS and self.ch not in DIGITS:
                break
        return RESERVED.get(word, "ident")

    def read_exponent(self, exponent):
        self.next_char()
        sign = 1
        if self.ch == ord("+"):
            self.next_char()
        elif self.ch == ord("-"):
            self.next_char()
            sign = -1
        value = 0
        while self.ch in DIGITS:
            value = min(value * 10 + self.ch - 48, 10**9)
            self.next_char()
        return exponent + sign * value

    def scan_number(self):
        digits = ""
        while self.ch in DIGITS:
            digits += chr(self.ch)
            self.next_char()
        count = len(digits)
        if count > (16 if PLANTED == "digit_limit" else 15) or int(digits) > 2147483647:
            self.mark_error(21)
            count = 0
        exponent = 0
        if self.ch == ord("."):
            self.next_char()
            if self.ch == ord(".") and PLANTED != "range_after_int":
                self.ch = ord(":")
                return "intcon"
            while self.ch in DIGITS:
                exponent -= 1
                self.next_char()
        elif self.ch != ord("e"):
            return "intcon"
        if self.ch == ord("e"):
            exponent = self.read_exponent(exponent)
        if exponent != 0 and count + exponent > 308:
            self.mark_error(21)
        return "realcon"

    def scan_literal(self):
        count = 0
        while True:
            self.next_char()
            while self.ch != ord("'"):
                count += 1
                if PLANTED == "string_split" and count > 79:
                    return "stringt"
                self.next_char()
            self.next_char()
            if self.ch != ord("'"):
                break
            count += 1
        if count == 0:
            self.mark_error(38)
            return "charcon"
        return "charcon" if count == 1 else "stringt"

    def skip_comment(self):
        self.next_char()
        while True:
            if self.ch == ord("*"):
                self.next_char()
                if self.ch == ord(")"):
                    break
            else:
                self.next_char()
        self.next_char()

    def scan_other(self):
        c = self.ch
        pairs = {ord(":"): {ord("="): "becomes"}, ord(">"): {ord("="): "geg"},
                 ord("<"): {ord("="): "leg", ord(">"): "neg"}, ord("."): {ord("."): "colon"}}
        alone = {ord(":"): "colon", ord(">"): "gtr", ord("<"): "lss", ord("."): "period"}
        if c in pairs:
            self.next_char()
            second = pairs[c].get(self.ch)
            if second is None:
                return alone[c]
            self.next_char()
            return second
        if c == ord("'"):
            return self.scan_literal()
        if c == ord("("):
            self.next_char()
            if self.ch != ord("*"):
                return "lparent"
            self.skip_comment()
            return None
        if c in SINGLES:
            self.next_char()
            return SINGLES[c]
        self.mark_error(24)
        self.next_char()
        return None

    def scan_symbol(self):
        symbol = None
        while symbol is None:
            while self.ch <= 32:
                self.next_char()
            if self.ch in LETTERS:
                symbol = self.scan_word()
            elif self.ch in DIGITS:
                symbol = self.scan_number()
            else:
                symbol = self.scan_other()
        self.write(symbol + ("" if PLANTED == "no_blank_after_name" and self.ends_line() else " "))

    def ends_line(self):
        """Whether only blanks are left on the stored line (no_blank_after_name)."""
        return all(c <= 32 for c in self.line[self.column:])


def open_source(name):
    path = name.replace(b"\\", b"/")
    try:
        fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    except OSError as error:
        number = error_number(error.errno)
        if number == 2:
            folder = os.path.dirname(path)
            if path.endswith(b"/") or (folder and not os.path.exists(folder)):
                number = 3
        raise Failure(number, 0x0040A010) from error
    if stat.S_ISDIR(os.fstat(fd).st_mode):
        raise Failure(5, 0x0040A010)
    return fd


def report(failure):
    text = "Runtime error %d at 0x%08X%s  0x%08X%s  0x%08X%s%s" % (
        failure.number, failure.place, LINE_END, failure.place, LINE_END, 0x0040A000, LINE_END,
        LINE_END)
    try:
        os.write(1, text.encode())
    except OSError:
        pass


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    console = Input(0, 256)
    scanner = Scanner(console)
    try:
        scanner.write(LINE_END)
        scanner.write("Pascal-S compiler/interpreter" + LINE_END)
        scanner.write("Enter name of file to be compiled: ")
        scanner.flush()
        name = bytearray()
        while len(name) < 20:
            byte = console.peek()
            if byte < 0 or byte in (10, 13):
                break
            name.append(console.take())
        console.skip_line()
        if PLANTED == "name_19":
            name = name[:19]
        if name:
            scanner.source = Input(open_source(bytes(name)), 65536 if PLANTED == "faithful_whole" else 256)
        else:
            scanner.source = console
        while True:
            scanner.scan_symbol()
    except Finished:
        if PLANTED != "no_final_enter":
            try:
                console.skip_line()
            except Failure as failure:
                report(failure)
                return failure.number
        if PLANTED == "writes_stderr":
            sys.stderr.write("done\n")
        return 0
    except Failure as failure:
        try:
            scanner.flush()
        except Failure:
            pass
        report(failure)
        return failure.number


if __name__ == "__main__":
    sys.exit(main())
