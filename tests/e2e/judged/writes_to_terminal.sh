#!/bin/sh
# Writes to its controlling terminal if it has one, and says on its output whether it could.
if printf 'raw' >/dev/tty 2>/dev/null; then echo "wrote to a terminal"; else echo "no terminal"; fi
