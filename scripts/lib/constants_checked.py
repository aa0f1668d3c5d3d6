#!/usr/bin/env python3
"""Every constant of platform/win_constants.h is named in platform/win_constants_check.cpp,
where each is checked against the system headers (or, for the one the headers lack, the
reason stands). Prints the missing ones and exits 1 when there are any."""

import re
import sys

header = open("platform/win_constants.h", encoding="utf-8").read()
checks = open("platform/win_constants_check.cpp", encoding="utf-8").read()
names = re.findall(r"inline constexpr [\w:]+ (\w+) =", header)
missing = [name for name in names if not re.search(r"\bwin::%s\b" % name, checks)]
for name in missing:
    print("platform/win_constants_check.cpp: win::%s is not checked against the system headers" % name)
sys.exit(1 if missing else 0)
