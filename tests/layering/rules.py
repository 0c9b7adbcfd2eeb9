"""Rules of the design that hold for every source of the program, so that none can creep back in unseen:
waits outside the board take the board's Mutex, which the stepped clock sees; and no app overrides how a register is
written or how large an array is, which its register table says."""

import pathlib
import re
import sys

RULES = [
    ("a lock of the standard library outside platform/ (take the board's Mutex)",
     re.compile(r"std::(recursive_|timed_|shared_)?mutex\b|std::condition_variable"),
     lambda path: not path.startswith("qdApp/platform/")),
    ("an override of WriteRegister or GetArrayElementSize (give the row or the array the effect or the size)",
     re.compile(r"\b(WriteRegister|GetArrayElementSize)\s*\([^)]*\)\s*override\b"),
     lambda path: True),
]


def broken_rules(project, only=None):
    found = []
    for source in sorted(pathlib.Path(project, "qdApp").rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        path = source.relative_to(project).as_posix()
        text = only.get(path, None) if only else source.read_text(errors="replace")
        if text is None:
            continue
        for line_number, line in enumerate(text.splitlines(), 1):
            for what, pattern, applies in RULES:
                if applies(path) and pattern.search(line):
                    found.append(f"{path}:{line_number}: {what}")
    return found


def main():
    project = sys.argv[1]
    if len(sys.argv) > 2 and sys.argv[2] == "--planted":
        # Each planted line must be caught, in a file where the rule applies.
        planted = {
            "qdApp/web/Sessions.cpp": "std::mutex lock;",
            "qdApp/measurement/TubeApp.h": "    u32 WriteRegister(u32 array, u32 index, ConstBytes from) override;",
            "qdApp/system/SystemApp.h": "    u32 GetArrayElementSize(u32 array) override;",
        }
        caught = broken_rules(project, planted)
        missed = [path for path in planted if not any(line.startswith(path + ":") for line in caught)]
        print("\n".join(f"not caught: {path}" for path in missed) or "every planted line was caught")
        return 1 if missed else 0
    found = broken_rules(project)
    print("\n".join(found) or "no rule is broken")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
