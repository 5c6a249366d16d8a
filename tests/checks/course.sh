# The checks' step "course": sourced by tests/check-all, which gives it its helpers. The course's
# CI files and its Gradescope autograder, run as their hosts would run them, each in a sandbox
# whose root is a throwaway layer over this machine's (bubblewrap's overlay, as root): the CI
# files' script lines with the judge installed from the built .deb, and the autograder's
# setup.sh and run_autograder in a folder bound at /autograder.

# A submission in `folder`: a Python program that runs a copy of the console program beside it,
# as the course file's Python language runs it.
course_submission() {  # folder
  mkdir -p "$1"
  cp build/package/pascals-scan "$1/scanner"
  printf '%s\n' 'import os, sys' \
    'here = os.path.dirname(os.path.abspath(__file__))' \
    'os.execv(os.path.join(here, "scanner"), ["scanner"])' >"$1/scanner.py"
}

# The lines a CI file runs, every job's in the file's order, one a line: GitHub's `run:` values
# and GitLab's `script:` items. The lines that need the network the hosts have and this machine
# may not are given stand-ins, said on standard error: the download of the release .deb is a
# copy of the built one (its checksum is still checked), the clone of a submission a clone of
# the repository `clone`.
course_ci_lines() {  # file deb [clone]
  awk '
    /^ *run: \|/ { block = 1; indent = -1; next }
    /^ *run: / { sub(/^ *run: /, ""); print; next }
    /^ *script:/ { items = 1; next }
    items && /^ *#/ { next }
    items && /^ *- / { sub(/^ *- /, ""); print; next }
    items && !/^ *- / { items = 0 }
    block {
      match($0, /^ */)
      if (indent < 0) indent = RLENGTH
      if (RLENGTH < indent || $0 ~ /^ *$/) { block = 0; next }
      print substr($0, indent + 1)
    }' "$1" |
    while IFS= read -r line; do
      case "$line" in
        curl\ *) echo "stand-in for: $line" >&2; echo "cp '$2' pascals-scan.deb" ;;
        git\ clone\ *) echo "stand-in for: $line" >&2; echo "git clone -q --no-local '$3' /tmp/clone" ;;
        apt-get\ update*) echo "stand-in for: $line (its tools are here)" >&2 ;;
        *) echo "$line" ;;
      esac
    done
}

# Runs `script` in `folder` as root in a sandbox whose root is a layer over this machine's.
course_in_layer() {  # folder script [VAR=value...]
  local folder=$1 script=$2
  shift 2
  bwrap --overlay-src / --tmp-overlay / --dev-bind /dev /dev --bind /proc /proc --bind "$folder" "$folder" \
    --chdir "$folder" --die-with-parent -- env "$@" bash -euo pipefail "$script"
}

step_course() {
  # The throwaway layer over the machine's root is an overlay mount, which takes root.
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: the course's hosts are run over a layer of this machine's root, which needs root"
    return 0
  fi
  package
  local deb sha
  deb=$(echo "$PWD"/build/package/pascals-scan_*.deb)
  sha=$(sha256sum "$deb" | cut -d' ' -f1)

  # GitHub, in the teacher's repository: the list job's names, then the judge job for the one
  # name, with the teacher's repository checked out at course/ and the submission at
  # submission/, then the merge job over the results the judge job kept.
  local github=$scratch/course-github
  mkdir -p "$github"
  cp -r examples/course "$github/course"
  course_submission "$github/submission"
  course_ci_lines examples/course/ci/github-judge.yml "$deb" >"$scratch/github.sh"
  # A hosted runner's user has sudo; root needs none.
  command -v sudo >/dev/null || sed -i 's/^sudo //' "$scratch/github.sh"
  course_in_layer "$github" "$scratch/github.sh" GITHUB_OUTPUT="$github/output" NAME=student \
    PASCALS_DEB_SHA256="$sha"
  grep -qx 'names=\["student"\]' "$github/output"
  # GitLab, in the teacher's project: the judge job for one name of its matrix, cloning the
  # submission's repository, then the merge job.
  local gitlab=$scratch/course-gitlab
  cp -r examples/course "$gitlab"
  course_submission "$scratch/student"
  git -C "$scratch/student" init -q && git -C "$scratch/student" add . &&
    git -C "$scratch/student" -c user.name=student -c user.email=student@example.invalid commit -qm work
  course_ci_lines examples/course/ci/gitlab-ci.yml "$deb" "$scratch/student" >"$scratch/gitlab.sh"
  course_in_layer "$gitlab" "$scratch/gitlab.sh" NAME=student PASCALS_DEB_SHA256="$sha"
  for results in "$github/results" "$gitlab/results"; do
    test -s "$results/student.junit.xml"
    head -1 "$results/student.jsonl" | grep -q '^{"submission":"student","course":'
    grep -qx '35 of 35 points in the groups shown' "$results/student.txt"
    # The merge job's class from the reports the judge job kept.
    grep -q '^student,yes,20,15,40,25,100,' "$results/class.csv"
    test -s "$results/class.html"
  done
  echo "the CI files' lines judge a submission with the judge installed from the .deb"

  # Gradescope: the autograder's files at /autograder/source, the submission at
  # /autograder/submission; setup.sh once, then run_autograder.
  local grader=$scratch/autograder
  mkdir -p "$grader/results"
  build/package/pascals-judge course examples/course/course.json \
    --gradescope-autograder "$grader/source"
  course_submission "$grader/submission"
  # The scripts' comments as written, not reflowed as C++.
  grep -qx "# course file's build and run commands use: change this line to the course's languages." \
    "$grader/source/setup.sh"
  grep -qx '  # The judging itself failed (no sandbox, say): the student gets no score and the staff why.' \
    "$grader/source/run_autograder"
  printf '%s\n' 'bash /autograder/source/setup.sh >/dev/null' \
    'cp /autograder/source/run_autograder /autograder/run_autograder' \
    '/autograder/run_autograder' >"$scratch/grade.sh"
  bwrap --overlay-src / --tmp-overlay / --dev-bind /dev /dev --bind /proc /proc --bind "$grader" /autograder \
    --bind "$scratch" "$scratch" --die-with-parent -- bash -euo pipefail "$scratch/grade.sh"
  python3 - "$grader/results/results.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))
assert results["score"] == 100, results
assert [t["visibility"] for t in results["tests"]] == \
    ["visible", "visible", "after_due_date", "hidden"], results
PY
  # A submission that does not build gets no point and its build's last lines.
  rm -rf "$grader/submission" && mkdir "$grader/submission"
  echo 'int main( {' >"$grader/submission/scanner.c"
  bwrap --overlay-src / --tmp-overlay / --dev-bind /dev /dev --bind /proc /proc --bind "$grader" /autograder \
    --die-with-parent -- /autograder/source/run_autograder || true
  python3 - "$grader/results/results.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))
assert results["score"] == 0, results
assert "Not built:" in results["output"] and "error" in results["output"], results
PY
  echo "the Gradescope autograder sets up, builds and judges a submission at /autograder"
}
