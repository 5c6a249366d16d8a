/*
 * Writes a folder that holds a complete autograder: two shell scripts kept here as text, a copy of
 * the running program as the judge, and the course file with copies of its groups' case folders.
 * The course file is parsed again from its text, and each copied group's path is changed to that
 * of its copy, so that it no longer names a folder of this host. The setup script prepares the
 * image, and the run script calls the judge with that course file and leaves a results file.
 */
#include "course/autograder.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pascals::course {

namespace {

namespace fs = std::filesystem;

// The scripts as they are written, which clang-format would take for C++.
// clang-format off
constexpr const char* setup_script = R"SH(#!/usr/bin/env bash
# Gradescope runs this once, as root, to make the image: what the judge and the course's builds
# need. The judge itself is in this folder, built with its C++ runtime linked in; it needs the C
# library 2.36 or later (Ubuntu 24.04 has 2.39).
set -euo pipefail
cd "$(dirname "$0")"
apt-get update
# bubblewrap: the sandbox every build and run is contained in. The compilers and interpreters the
# course file's build and run commands use: change this line to the course's languages.
DEBIAN_FRONTEND=noninteractive apt-get install -y bubblewrap tar gcc g++ make python3
chmod +x pascals-judge run_autograder
./pascals-judge --version || {
  echo "setup.sh: the judge does not run on this image: $(ldd --version | head -1);" \
    "it needs glibc 2.36 or later (choose Ubuntu 24.04)" >&2
  exit 1
}
)SH";

// Unlike the setup script this one does not set -e: a failing judge must not stop it before the
// fallback has written a result. Its last test makes a judge's status of 0 or 1 a success and a
// higher one a failure.
constexpr const char* run_script = R"SH(#!/usr/bin/env bash
# Gradescope runs this for each submission, as root: builds and judges /autograder/submission
# with the course file and writes /autograder/results/results.json. Every build and run is
# contained in bubblewrap, which keeps the cases and this folder out of the student's reach;
# set PASCALS_SANDBOX=off only where the image cannot run it, knowing that the student's program
# then runs as root beside the hidden cases.
set -u
# Gradescope unpacks the autograder's files at /autograder/source and runs a copy of this file.
here=/autograder/source
results=$(mktemp -d)
mkdir -p /autograder/results
"$here/pascals-judge" course "$here/course/course.json" --name submission --results "$results" \
  --sandbox "${PASCALS_SANDBOX:-auto}" /autograder/submission >"$results/judge.out" 2>&1
status=$?
if [ -s "$results/submission.gradescope.json" ]; then
  cp "$results/submission.gradescope.json" /autograder/results/results.json
else
  # The judging itself failed (no sandbox, say): the student gets no score and the staff why.
  python3 - "$results/judge.out" >/autograder/results/results.json <<'PY'
import json, sys
text = open(sys.argv[1], errors="replace").read()[-4000:]
print(json.dumps({"score": 0, "output": "The autograder could not judge this submission; "
                  "the course staff have been told.", "tests": [{"name": "judging", "score": 0,
                  "max_score": 0, "visibility": "hidden", "output": text}]}))
PY
fi
[ "$status" -le 1 ]
)SH";
// clang-format on

void copy_folder(const fs::path& from, const fs::path& to) {
  // Makes the missing parents too, which fs::copy does not do.
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void write_text(const fs::path& path, const std::string& text, bool executable) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closed before the test, because buffered bytes may be written only now and a full disk would
  // show here.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, executable ? fs::perms(0755) : fs::perms(0644));
}

}  // namespace

void write_autograder(const Course& course, const std::string& folder) {
  const fs::path top = folder;
  fs::create_directories(top / "course");
  nlohmann::ordered_json file = nlohmann::ordered_json::parse(course.text);
  // The index g serves both course.groups and the file's "groups" array, so the two must have the
  // same order.
  for (std::size_t g = 0; g < course.groups.size(); ++g) {
    const Group& group = course.groups[g];
    if (group.folder.empty()) continue;
    // The folder keeps its own name, which starts each of its cases' names.
    const fs::path source = fs::weakly_canonical(group.folder);
    // The index keeps apart groups whose folders share a name: group 2 with a folder "basic" goes
    // to cases/2/basic.
    const fs::path inside = fs::path("cases") / std::to_string(g) / source.filename();
    // Copying overwrites files but removes none, so cases deleted since an earlier run would
    // otherwise stay.
    fs::remove_all(top / "course" / inside);
    copy_folder(source, top / "course" / inside);
    file["groups"][g]["cases"] = inside.string();
  }
  write_text(top / "course" / "course.json", file.dump(2) + "\n", false);
  // On Linux this path leads to the running program's own file, so the judge packed is the very
  // build that writes the folder.
  fs::copy_file("/proc/self/exe", top / "pascals-judge", fs::copy_options::overwrite_existing);
  fs::permissions(top / "pascals-judge", fs::perms(0755));
  write_text(top / "setup.sh", setup_script, true);
  write_text(top / "run_autograder", run_script, true);
}

}  // namespace pascals::course
