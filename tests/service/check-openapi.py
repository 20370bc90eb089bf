#!/usr/bin/env python3
"""The service's OpenAPI document is an OpenAPI 3.0 document: it fits the specification's own
schema (Debian's openapi-specification package), every $ref in it points at something, and
every operation answers its errors with the Error schema of the API's description.

Usage: check-openapi.py DOCUMENT [SCHEMA]"""
import json
import sys

import jsonschema

SCHEMA = "/usr/share/openapi-specification/schemas/v3.0/schema.json"


def refs(node, found):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "$ref" and isinstance(value, str):
                found.append(value)
            else:
                refs(value, found)
    elif isinstance(node, list):
        for value in node:
            refs(value, found)
    return found


def resolve(document, ref):
    if not ref.startswith("#/"):
        return None
    node = document
    for part in ref[2:].split("/"):
        if not isinstance(node, dict) or part not in node:
            return None
        node = node[part]
    return node


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        document = json.load(f)
    with open(sys.argv[2] if len(sys.argv) > 2 else SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    faults = [f"{'/'.join(str(p) for p in e.absolute_path)}: {e.message}"
              for e in jsonschema.Draft4Validator(schema).iter_errors(document)]
    faults += [f"$ref {ref} points at nothing" for ref in refs(document, [])
               if resolve(document, ref) is None]
    for path, operations in document["paths"].items():
        for method, operation in operations.items():
            for status, answer in operation["responses"].items():
                if status >= "400" and answer != {"$ref": "#/components/responses/Error"}:
                    faults.append(f"{method} {path} {status}: not the Error answer")
    for fault in faults:
        print("FAIL: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
