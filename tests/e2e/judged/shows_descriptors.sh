#!/bin/sh
# Prints, as its output's first line, the descriptors a program it starts is given.
echo $(ls /proc/self/fd)
