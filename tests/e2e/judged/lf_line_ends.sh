#!/bin/sh
# Ends every output line with LF alone.
# $1: the console program.
"$1" | tr -d '\r'
