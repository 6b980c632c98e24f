#!/usr/bin/env python3
"""Totals of GoogleTest XML reports: passed, failed and skipped tests, each skip with its reason,
each failure with its message. Exit status 1 when a test failed or a report is missing."""
import sys
import xml.etree.ElementTree as ET

passed = failed = skipped = 0
problems = []
for report in sys.argv[1:]:
    try:
        root = ET.parse(report).getroot()
    except (OSError, ET.ParseError) as error:
        problems.append(f"CRASHED {report}: no readable report, the program died ({error})")
        continue
    for case in root.iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        failures = case.findall("failure")
        skip = case.find("skipped")
        if failures:
            failed += 1
            print(f"FAILED  {name}: {failures[0].get('message', '').splitlines()[0] if failures[0].get('message') else ''}")
        elif skip is not None or case.get("result") == "skipped":
            skipped += 1
            reason = (skip.get("message") if skip is not None else "") or ""
            reason = reason.strip().splitlines()[-1] if reason.strip() else "(no reason given)"
            print(f"SKIPPED {name}: {reason}")
        else:
            passed += 1
for problem in problems:
    print(problem)
print(f"[test-windows] passed {passed}, failed {failed}, skipped {skipped}")
sys.exit(1 if failed or problems else 0)
