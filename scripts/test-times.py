#!/usr/bin/env python3
"""Every test's time of the last run against its limit.

    python3 scripts/test-times.py BUILD_DIR [--strict]

Reads the limits from `ctest --show-only=json-v1` and the times from the JUnit file the run
wrote (BUILD_DIR/Testing/times.xml, `ctest --output-junit`). Prints the slowest tests and every
test that took more than half its limit: a test that close to its limit on a quiet machine meets
it on a loaded one. With --strict (the loaded check, scripts/test-loaded.sh) those fail the run.
"""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

JUNIT = os.path.join('Testing', 'times.xml')
# ctest's own limit for a test without one (CTEST_TEST_TIMEOUT / DART_TESTING_TIMEOUT default).
DEFAULT_LIMIT = 1500.0


def limits(build_dir):
    out = subprocess.run(['ctest', '--test-dir', build_dir, '--show-only=json-v1'],
                         check=True, capture_output=True, text=True).stdout
    result = {}
    for test in json.loads(out).get('tests', []):
        limit = DEFAULT_LIMIT
        for prop in test.get('properties', []):
            if prop.get('name') == 'TIMEOUT':
                limit = float(prop['value'])
        result[test['name']] = limit
    return result


def times(build_dir):
    result = {}
    root = ET.parse(os.path.join(build_dir, JUNIT)).getroot()
    for case in root.iter('testcase'):
        status = case.get('status', '')
        if status in ('notrun', 'disabled'):
            continue
        result[case.get('name')] = (float(case.get('time', '0')), status)
    return result


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    strict = '--strict' in sys.argv[1:]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = args[0]
    if not os.path.exists(os.path.join(build_dir, JUNIT)):
        print(f'test-times: no {JUNIT} in {build_dir}: no test ran', file=sys.stderr)
        return 1 if strict else 0
    limit = limits(build_dir)
    ran = times(build_dir)
    rows = sorted(((t, name, limit.get(name, DEFAULT_LIMIT)) for name, (t, _) in ran.items()), reverse=True)
    print(f'test-times: {len(rows)} tests; the slowest (seconds, limit, share of it):')
    for t, name, lim in rows[:12]:
        print(f'  {name:48s} {t:8.1f} {lim:7.0f} {100 * t / lim:5.0f} %')
    over = [(t, name, lim) for t, name, lim in rows if t > lim / 2]
    if not over:
        print('test-times: every test took less than half its limit')
        return 0
    print(f'test-times: {len(over)} tests took more than half their limit:')
    for t, name, lim in over:
        print(f'  {name}: {t:.1f} s of {lim:.0f} s')
    return 1 if strict else 0


if __name__ == '__main__':
    sys.exit(main())
