#!/bin/sh
# Lists the source correctly, leaving a process that holds its output open and writes to it
# later; that process id is written to the file $2.
# $1: the console program.
(sleep 0.5; echo late; exec sleep 100) &
echo $! >"$2"
exec "$1"
