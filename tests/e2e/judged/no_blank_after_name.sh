#!/bin/sh
# Writes no blank after the name ident.
# $1: the console program.
"$1" | sed 's/ident /ident/g'
