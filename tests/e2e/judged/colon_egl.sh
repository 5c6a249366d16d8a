#!/bin/sh
# Names := as two symbols.
# $1: the console program.
"$1" | sed 's/becomes /colon egl /g'
