#!/usr/bin/env python3
"""The [URLS] section of a program directory's urls.config, written for `bash tlv.sh run`.

    urls_config.py --from OPERATOR_URLS_CONFIG [--into PROGRAM_DIR/urls.config]

checks an operator's file and, with --into, writes the program directory's copy from it. The
operator's own file is only read.

The check reads the file as the client does (base/IniText.h): the first [URLS] section, the
first line of each key, names without regard to case, values without their surrounding white
space and one pair of matching quotes, cut at a NUL byte. It refuses, with one line on stderr and
exit status 2:
    - a file that cannot be read, or is larger than MAX_BYTES;
    - a file without a [URLS] section (an empty file, binary garbage, any other text);
    - a [URLS] without loginurl, or with an empty one: the login window would have nothing to show;
    - an address key (ADDRESS_KEYS: every key of [URLS] that the client reads) whose value is not
      an http:// or https:// address with a host and without white space. Only kxmainurl and the
      links (LINK_KEYS) may be empty: the client then uses its built-in address; an absent key
      takes the client's built-in default;
    - a line of [URLS] that is neither blank, a ";" comment nor key=value: it most likely was
      meant to set a key, and the client would silently use the default instead.
Keys the client does not read are copied unchecked: it never loads them, and an operator's file
may carry keys for other releases.

The copy is written whole at every start: the marker line, then [URLS] as the check read it (one
key=value line per key, in the file's order, the client's keys by their own names), then, from
the earlier copy, the lines that the client itself writes there and nothing else: [WINDOW]
shadowwnd and maximize-window, [APP] cookie (CLIENT_KEYS). No line of an earlier operator's file,
nor anything else that was in the copy, survives.

The demo operator (opsim.py --demo) writes its own addresses with write_urls, which replaces the
[URLS] section only.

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
OPERATOR_MARKER = ("; Written by tlv.sh run --operator at every start: [URLS] is the operator file's. The "
                   "other lines are the client's own settings and are kept.")
MARKER_START = "; Written by "
MAX_BYTES = 1024 * 1024
PROGRAM = "tlv.sh run"

# The keys of [URLS] that the client reads; every one is an address.
# The links the user follows (account pages, news, forums, customer service): the client reads
# an empty value, or one that is no web address, as its built-in link.
LINK_KEYS = ("accountinfourl", "modifypwdurl", "newsurl", "forumurl", "kefuurl", "gameforumurl")
ADDRESS_KEYS = ("loginurl", "kxmainurl", "gameviewurl", "suggesturl", "mainpage", "resourceurl", "logstat",
                "loguninstallreson", "flashtip", "version") + LINK_KEYS
# The address keys whose empty value is the client's own default.
MAY_BE_EMPTY = ("kxmainurl",) + LINK_KEYS
# The keys that the client writes into its urls.config, by section.
CLIENT_KEYS = (("WINDOW", ("shadowwnd", "maximize-window")), ("APP", ("cookie",)))

# White space as the client's INI reader trims it; str.strip() would also take bytes such as 0x85
# and 0xA0, which are parts of GBK text.
BLANKS = " \t\r\n\v\f"
ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")
UTF8_BOM = "\xef\xbb\xbf"   # as latin-1 text
ADDRESS = re.compile(r"https?://[^/?#\x00-\x20\x7f]+[^\x00-\x20\x7f]*\Z", re.IGNORECASE)


class Refused(Exception):
    """The operator's file is unfit; the message names the problem in one line."""


def _lines(text):
    # Lines end at LF, CR LF or a lone CR, as the client reads them; str.splitlines would also
    # split at bytes such as 0x85 that are part of GBK text.
    lines = re.split(r"\r\n|\r|\n", text)
    return lines[:-1] if lines and lines[-1] == "" else lines


def _name(text):
    return text.strip(BLANKS).translate(ASCII_LOWER)


def _section_name(line):
    stripped = line.strip(BLANKS)
    if not stripped.startswith("["):
        return None
    end = stripped.rfind("]")
    return _name(stripped[1:end] if end > 0 else stripped[1:])


def _read(path):
    with open(path, "rb") as file:
        data = file.read(MAX_BYTES + 1)
    if len(data) > MAX_BYTES:
        raise ValueError("%s is larger than %d bytes" % (path, MAX_BYTES))
    return data.decode("latin-1")


def _first_sections(text):
    """{lower-case name: [(line number from 1, line), ...]} of the first section of each name,
    in the order the sections come; lines before the first header belong to none."""
    if text.startswith(UTF8_BOM):
        text = text[len(UTF8_BOM):]
    sections, current = {}, None
    for number, line in enumerate(_lines(text), 1):
        name = _section_name(line)
        if name is not None:
            current = None if name in sections else sections.setdefault(name, [])
        elif current is not None:
            current.append((number, line))
    return sections


def _key_line(line):
    """(key as written, value as the client reads it) of a key line, None for any other line."""
    if line.strip(BLANKS).startswith(";") or "=" not in line:
        return None
    key, _, value = line.partition("=")
    value = value.strip(BLANKS)
    if len(value) >= 2 and value[0] in "\"'" and value[-1] == value[0]:
        value = value[1:-1]
    return key.strip(BLANKS), value.split("\0", 1)[0]


def _value_text(value):
    """The text after "=" that the client reads back as `value`."""
    return value if _key_line("k=" + value)[1] == value else '"%s"' % value


def _shown(text, limit=80):
    """Text for a one-line message: control bytes and bytes above 0x7E as \\xNN, cut at `limit`."""
    shown = "".join(c if " " <= c < "\x7f" else "\\x%02x" % ord(c) for c in text)
    return shown if len(shown) <= limit else shown[:limit] + "..."


def operator_urls(text):
    """The (key, value) pairs of [URLS] as the client reads them, first of each name, in order;
    Refused when they are unfit (see the module's rules)."""
    section = _first_sections(text).get("urls")
    if section is None:
        raise Refused("no [URLS] section")
    urls, seen = [], set()
    for number, line in section:
        pair = _key_line(line)
        if pair is None:
            if line.strip(BLANKS) and not line.strip(BLANKS).startswith(";"):
                raise Refused("line %d of [URLS] is no key=value line: %s" % (number, _shown(line.strip(BLANKS))))
            continue
        key, value = pair
        name = key.translate(ASCII_LOWER)
        if name in seen:
            continue   # the client reads the first line of a key only
        seen.add(name)
        if name in ADDRESS_KEYS:
            key = name
            if not value:
                if name not in MAY_BE_EMPTY:
                    raise Refused("%s is empty" % name)
            elif not ADDRESS.match(value):
                raise Refused("%s is not an http or https address: %s" % (name, _shown(value)))
        urls.append((key, value))
    if "loginurl" not in seen:
        raise Refused("loginurl missing")
    return urls


def check_operator_file(path):
    """The [URLS] pairs of the operator's file at `path`; Refused naming the problem."""
    try:
        return operator_urls(_read(path))
    except OSError as error:
        raise Refused("cannot read it: %s" % (error.strerror or error))
    except ValueError:
        raise Refused("larger than %d bytes" % MAX_BYTES)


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
        if out and out[-1].strip(BLANKS):
            out.append("")
        out.append("[%s]" % section)
        out.extend(body_lines)
    return "\n".join(out) + "\n"


def client_lines(text):
    """The lines of `text` that the client wrote (CLIENT_KEYS), as they stand, each below its
    section's header: the first line of each key in the first section of its name, which is the
    one the client reads and rewrites. Sections in the order they come in `text`."""
    sections = _first_sections(text)
    out = []
    for name in sections:
        wanted = dict((section.lower(), (section, keys)) for section, keys in CLIENT_KEYS).get(name)
        if wanted is None:
            continue
        header, keys = wanted
        kept, seen = [], set()
        for _, line in sections[name]:
            pair = _key_line(line)
            key = pair and pair[0].translate(ASCII_LOWER)
            if key in keys and key not in seen:
                seen.add(key)
                kept.append(line)
        if kept:
            out += ["[%s]" % header] + kept
    return out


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
    """The operator file `source`'s [URLS] section, checked, into `target`, which keeps only the
    client's own lines (Refused for an unfit `source`, ValueError for a `target` that is not
    ours)."""
    urls = check_operator_file(source)
    kept = client_lines(_existing(target) or "")
    lines = ["[URLS]"] + ["%s=%s" % (key, _value_text(value)) for key, value in urls] + kept
    _write(target, "\n".join(lines) + "\n", OPERATOR_MARKER)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--from", dest="source", required=True, help="the operator's urls.config")
    parser.add_argument("--into", dest="target", help="the program directory's urls.config; without it, "
                        "the operator's file is only checked")
    args = parser.parse_args(argv)
    # The one line names the file as it was given, each control character shown as such.
    source = "".join(c if c >= " " and c != "\x7f" else "\\x%02x" % ord(c) for c in args.source)
    if args.target is not None and os.path.abspath(args.source) == os.path.abspath(args.target):
        sys.stderr.write("%s: %s would be its own copy\n" % (PROGRAM, source))
        return 2
    try:
        if args.target is None:
            check_operator_file(args.source)
        else:
            copy_urls(args.source, args.target)
    except Refused as problem:
        sys.stderr.write("%s: %s: %s\n" % (PROGRAM, source, problem))
        return 2
    except (OSError, ValueError) as error:
        sys.stderr.write("%s: %s\n" % (PROGRAM, error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
