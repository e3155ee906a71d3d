#!/usr/bin/python3
"""Reads an HL7 v2 message with python-hl7 (Debian's python3-hl7), an
independent reader of what the laboratory writes, and prints as JSON the
segment names in order and the value of each accessor given ("OBX2.F5",
"PID.F5.R1.C2"), unescaped by the reader; null where the message has none.

Usage: hl7_fields.py FILE [ACCESSOR ...]"""
import json
import sys

import hl7


def main():
    with open(sys.argv[1], "rb") as f:
        text = f.read().decode("utf-8")
    message = hl7.parse(text)
    values = {}
    for accessor in sys.argv[2:]:
        try:
            values[accessor] = message[accessor]
        except (IndexError, KeyError):
            values[accessor] = None
    print(json.dumps({"segments": [str(segment[0]) for segment in message], "values": values}))


main()
