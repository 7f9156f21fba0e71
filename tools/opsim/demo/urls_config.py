#!/usr/bin/env python3
"""The [URLS] section of a program directory's urls.config, written for `bash tlv.sh run`.

    urls_config.py --from OPERATOR_URLS_CONFIG --into PROGRAM_DIR/urls.config

takes the [URLS] section of an operator's file into the program directory's copy. The first time
the copy is the whole file; later only its [URLS] section is replaced, so what the client wrote
into the copy ([APP] cookie, [WINDOW] flags) stays. The operator's own file is only read.

A file is only ever rewritten when it carries the marker line that this module writes first: a
urls.config without it is somebody's own, and is left alone (the write fails with ValueError).

Bytes pass through unchanged (the client's values may be in any encoding); lines end with LF.
"""

import argparse
import os
import re
import sys

DEMO_MARKER = ("; Written by the demo operator (tools/opsim/opsim.py --demo) at every start: [URLS] names "
               "this run's operator. The other sections are the client's and are kept.")
OPERATOR_MARKER = ("; Written by tlv.sh run --operator at every start: [URLS] is the operator file's. The other "
                   "sections are the client's and are kept.")
MARKER_START = "; Written by "
MAX_BYTES = 1024 * 1024


def _lines(text):
    # Lines end at LF, CR LF or a lone CR, as the client reads them; str.splitlines would also
    # split at bytes such as 0x85 that are part of GBK text.
    lines = re.split(r"\r\n|\r|\n", text)
    return lines[:-1] if lines and lines[-1] == "" else lines


def _section_name(line):
    stripped = line.strip()
    if not stripped.startswith("["):
        return None
    end = stripped.rfind("]")
    return (stripped[1:end] if end > 0 else stripped[1:]).strip().lower()


def _read(path):
    with open(path, "rb") as file:
        data = file.read(MAX_BYTES + 1)
    if len(data) > MAX_BYTES:
        raise ValueError("%s is larger than %d bytes" % (path, MAX_BYTES))
    return data.decode("latin-1")


def section_lines(text, section):
    """The lines of every [section] of `text` (without their headers), in order."""
    lines, inside = [], False
    for line in _lines(text):
        name = _section_name(line)
        if name is not None:
            inside = name == section.lower()
        elif inside:
            lines.append(line)
    return lines


def replace_section(text, section, body_lines):
    """`text` with every [section] removed and one [section] holding `body_lines` in the place of
    the first (at the end when there was none)."""
    out, inside, placed = [], False, False
    for line in _lines(text):
        name = _section_name(line)
        if name is not None:
            inside = name == section.lower()
            if inside:
                if not placed:
                    out.append("[%s]" % section)
                    out.extend(body_lines)
                    placed = True
                continue
        if not inside:
            out.append(line)
    if not placed:
        if out and out[-1].strip():
            out.append("")
        out.append("[%s]" % section)
        out.extend(body_lines)
    return "\n".join(out) + "\n"


def _write(path, text, marker):
    if not text.startswith(MARKER_START):
        text = marker + "\n" + text
    else:
        text = marker + "\n" + "\n".join(_lines(text)[1:]) + "\n"
    directory = os.path.dirname(os.path.abspath(path))
    os.makedirs(directory, exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as file:
        file.write(text.encode("latin-1"))
    os.replace(temporary, path)


def _existing(path):
    """The file's text when it may be rewritten, None when there is none; ValueError when it is
    somebody's own."""
    if not os.path.lexists(path):
        return None
    if os.path.islink(path) or not os.path.isfile(path):
        raise ValueError("%s is not a plain file; it is left alone" % path)
    text = _read(path)
    if not text.startswith(MARKER_START):
        raise ValueError("%s was not written by tlv.sh run; it is left alone (run against it with "
                         "`bash tlv.sh run --operator %s`)" % (path, path))
    return text


def write_urls(path, urls, marker):
    """Writes `urls` (name, value pairs) as the [URLS] section of `path`, keeping its other
    sections."""
    text = _existing(path) or ""
    lines = ["%s=%s" % (name, value) for name, value in urls]
    _write(path, replace_section(text, "URLS", lines), marker)


def copy_urls(source, target):
    """The operator file `source`'s [URLS] section into `target` (the whole file the first time)."""
    source_text = _read(source)
    text = _existing(target)
    if text is None:
        text = source_text if source_text.endswith("\n") else source_text + "\n"
    else:
        text = replace_section(text, "URLS", section_lines(source_text, "URLS"))
    _write(target, text, OPERATOR_MARKER)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--from", dest="source", required=True, help="the operator's urls.config")
    parser.add_argument("--into", dest="target", required=True, help="the program directory's urls.config")
    args = parser.parse_args(argv)
    if os.path.abspath(args.source) == os.path.abspath(args.target):
        sys.stderr.write("urls_config: %s would be its own copy\n" % args.source)
        return 2
    try:
        copy_urls(args.source, args.target)
    except (OSError, ValueError) as error:
        sys.stderr.write("urls_config: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
