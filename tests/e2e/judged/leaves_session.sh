#!/bin/sh
# Lists the source correctly, leaving a process in a session of its own, out of reach of its
# process group; that process's id is written to the file $2.
# $1: the console program.
setsid sleep 100 &
echo $! >"$2"
exec "$1"
