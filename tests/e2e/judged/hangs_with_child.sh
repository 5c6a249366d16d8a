#!/bin/sh
# Leaves a process running and never ends; that process's id is written to the file $1.
sleep 100 &
echo $! >"$1"
exec sleep 100
