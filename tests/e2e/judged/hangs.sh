#!/bin/sh
# Lists the source, then never ends without reading more.
# $1: the console program.
"$1"
exec sleep 100
