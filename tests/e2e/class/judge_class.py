"""Judges every submission of the class of planted faults (class.txt) with pascals-judge on its
default cases and checks the verdicts: a faithful submission is accepted on every case; a faulty
one fails a case, every case it fails is wrong-answer or wrong-status (not a fault of the
fixture's own, such as a crash or a hang), and the report names the fault the table gives for it.
Ends with the count of planted faults the default cases find and name."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

FAILED_AS_EXPECTED = {"wrong-answer", "wrong-status"}


def read_table(path):
    submissions = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            language, planted, expected = line.split()
            submissions.append((language, planted, expected))
    return submissions


def sandbox_options():
    """Judged in bubblewrap where it runs, as the judge's own users do; else without one."""
    trial = ["bwrap", "--unshare-all", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
             "true"]
    try:
        runs = subprocess.run(trial, capture_output=True).returncode == 0
    except FileNotFoundError:
        runs = False
    return [] if runs else ["--sandbox", "off"]


def prepare(args, language, planted):
    """The submission's folder: its program and the one-line file naming its fault."""
    folder = os.path.join(args.submissions, f"{language}-{planted}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "planted"), "w", encoding="ascii") as file:
        file.write(planted + "\n")
    if language == "python":
        shutil.copy(args.scanner_py, os.path.join(folder, "scanner.py"))
        return [args.python, os.path.join(folder, "scanner.py")]
    return [os.path.join(folder, "scanner")]


def verdicts(args, command, scratch):
    report = os.path.join(scratch, "report.jsonl")
    run = subprocess.run([args.judge, "-j", "4", *sandbox_options(), "--json", report, "--",
                          *command], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise RuntimeError(f"pascals-judge exited with {run.returncode}: {run.stderr.strip()}")
    found, faults = {}, []
    with open(report, encoding="utf-8") as lines:
        for line in lines:
            record = json.loads(line)
            if "verdict" in record:
                found[record["case"]] = record["verdict"]
            elif "fault" in record:
                faults.append(record["fault"])
    return found, faults


def main():
    parser = argparse.ArgumentParser()
    for option in ("--judge", "--python", "--table", "--scanner-py", "--submissions"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    problems, found, faulty = [], 0, 0
    with tempfile.TemporaryDirectory() as scratch:
        for language, planted, expected in read_table(args.table):
            name = f"{language}-{planted}"
            results, faults = verdicts(args, prepare(args, language, planted), scratch)
            failed = {case: verdict for case, verdict in results.items() if verdict != "accepted"}
            shown = f"{name}: {len(failed)} of {len(results)} cases failed; faults: {', '.join(faults) or 'none'}"
            if not results:
                problems.append(f"{name}: the judge reported no case")
            elif expected == "accepted":
                if failed:
                    first = sorted(failed.items())[0]
                    problems.append(f"{shown}, a false verdict (first: {first[0]} {first[1]})")
            else:
                faulty += 1
                strange = sorted(f"{c} {v}" for c, v in failed.items()
                                 if v not in FAILED_AS_EXPECTED)
                if strange:
                    problems.append(f"{name}: failed otherwise than by its output: {strange[:3]}")
                if failed and expected in faults:
                    found += 1
                elif failed:
                    problems.append(f"{shown}: {expected} is not among its faults")
                else:
                    problems.append(f"{shown}: its fault was not found")
            print(shown, flush=True)
    print(f"found and named {found} of {faulty} planted faults on the default cases")
    for problem in problems:
        print("FAILED " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
