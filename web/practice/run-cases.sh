#!/bin/sh
# Runs your scanner on every case of this practice set, as the judge runs it: in the case's
# folder, its standard input read from typed.txt (every byte the judge types), and keeps every
# byte it writes (output.txt, error.txt) and its exit status (status.txt). Then drop this
# folder, or a zip of it, on the page.
#   sh run-cases.sh PROGRAM [ARGUMENT...]     e.g. sh run-cases.sh ./scanner, sh run-cases.sh python3 ~/scan.py
# A run that takes longer than TIME_LIMIT seconds (default 10) is stopped, where timeout exists.
set -u
if [ $# -eq 0 ]; then
  echo "usage: sh run-cases.sh PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
# A program named by a path is found again from each case's folder.
case $program in
  */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;;
esac
limit=${TIME_LIMIT:-10}
count=0
for folder in "$here"/cases/*/*/; do
  [ -f "$folder/typed.txt" ] || continue
  (
    cd "$folder" || exit
    if command -v timeout >/dev/null 2>&1; then
      timeout "$limit" "$program" "$@"
    else
      "$program" "$@"
    fi <typed.txt >output.txt 2>error.txt
    echo $? >status.txt
  )
  count=$((count + 1))
done
echo "$count cases run; their outputs are in cases/*/*/output.txt."
echo "Drop this folder (or a zip of it) on the page's practice set to judge them."
