#!/bin/sh
# Ends at once, reading and writing nothing.
# $1: the console program.
exit 0
