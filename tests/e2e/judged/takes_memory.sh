#!/bin/sh
# Four processes of 600 MB each, all at once, then the console program.
# $1: the console program.
for _ in 1 2 3 4; do
  /usr/bin/python3 -c 'import time; b = b"x" * (600 << 20); time.sleep(2)' 2>/dev/null &
done
wait
"$1"
