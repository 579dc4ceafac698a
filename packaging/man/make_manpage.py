#!/usr/bin/env python3
"""Writes the manual page zym-usb.1 from what the program itself prints for
--help and --version, so that the page never says other than the program:

    make_manpage.py PROGRAM SUMMARY CHANGELOG OUTPUT

SUMMARY is the page's one-line description (the package's); the page's date is
that of CHANGELOG's latest entry, so that the same sources make the same page.
OUTPUT ending in .gz is compressed as Debian wants it (gzip -9, no name, no time).

The help text has this shape: a "Usage:" line with indented continuation
lines, a paragraph that says what the program does, a block of options (each
at an indent of two, its text beside it or on the lines below, at one column;
a list inside an option's text indented further, each entry a name and its
text), and paragraphs after it.
"""
import gzip
import re
import subprocess
import sys

OPTION = re.compile(r"^  (-\S+(?: [A-Z][A-Z:\[\]]*)?)(?: {2,}(\S.*))?$")
ENTRY = re.compile(r"^(\S+) {2,}(\S.*)$")
SIGNATURE = re.compile(r"^ -- .*<.*>  (.*)$")


def escape(text):
    """Plain text as roff reads it: backslashes and minus signs escaped."""
    return text.replace("\\", "\\e").replace("-", "\\-")


def line(text):
    """A text line that roff does not take for a request."""
    return "\\&" + text if text.startswith((".", "'")) else text


def heading(option):
    """--after KEYS as bold option and italic placeholder."""
    name, _, argument = option.partition(" ")
    out = "\\fB%s\\fR" % escape(name)
    if argument:
        out += " \\fI%s\\fR" % escape(argument)
    return out


def synopsis(usage):
    """The usage's words: option names bold, placeholders italic."""
    def word(match):
        token = match.group(0)
        if token.startswith("-"):
            return "\\fB%s\\fR" % escape(token)
        if re.fullmatch(r":?[A-Z]+", token):
            colon = ":" if token.startswith(":") else ""
            return "%s\\fI%s\\fR" % (colon, escape(token.lstrip(":")))
        return escape(token)

    program, _, rest = usage.partition(" ")
    return ".B %s\n%s" % (escape(program), re.sub(r"[^\s\[\]]+", word, rest))


def blocks(lines):
    """Runs of non-blank lines."""
    block = []
    for text in lines + [""]:
        if text.strip():
            block.append(text)
        elif block:
            yield block
            block = []


def parse_options(block):
    """The option block as [(option, [part])], a part being ("text", line)
    or ("entry", name, [line]): an entry of a list inside the option's text."""
    parsed = []
    column = entry_indent = entry_column = None
    for text in block:
        match = OPTION.match(text)
        if match:
            parsed.append((match.group(1), []))
            column = text.index(match.group(2)) if match.group(2) else None
            entry_indent = None
            if match.group(2):
                parsed[-1][1].append(("text", match.group(2)))
            continue
        if not parsed:
            raise SystemExit("make_manpage: option text before any option: " + text)
        parts = parsed[-1][1]
        indent = len(text) - len(text.lstrip())
        if column is None:
            column = indent
        entry = ENTRY.match(text.strip())
        if indent > column and entry and (entry_indent is None or indent <= entry_indent):
            entry_indent, entry_column = indent, text.index(entry.group(2))
            parts.append(("entry", entry.group(1), [entry.group(2)]))
        elif entry_indent is not None and indent >= entry_column:
            parts[-1][2].append(text.strip())
        else:
            entry_indent = None
            parts.append(("text", text.strip()))
    return parsed


def options(block):
    """Each option a tagged paragraph; a list in its text a tagged list
    indented below it."""
    out = []
    for option, parts in parse_options(block):
        out += [".TP", heading(option)]
        in_list = False
        for part in parts:
            if part[0] == "entry":
                if not in_list:
                    out.append(".RS")
                    in_list = True
                out += [".TP", "\\fB%s\\fR" % escape(part[1])]
                out += [line(escape(t)) for t in part[2]]
            else:
                if in_list:
                    out += [".RE", ".IP"]
                    in_list = False
                out.append(line(escape(part[1])))
        if in_list:
            out.append(".RE")
    return out


def page(help_text, version_text, summary, date):
    lines = help_text.rstrip("\n").split("\n")
    if not lines[0].startswith("Usage: "):
        raise SystemExit("make_manpage: the help text does not begin with Usage:")
    usage = [lines[0][len("Usage: "):]]
    rest = lines[1:]
    while rest and rest[0].startswith(" "):
        usage.append(rest.pop(0).strip())
    program = usage[0].split()[0]
    version = version_text.strip().split()[-1]
    out = ['.TH %s 1 "%s" "%s %s" "User Commands"' % (escape(program.upper()), date,
                                                    escape(program), escape(version)),
           ".\\\" Made by make_manpage.py from the program's --help; not edited by hand.",
           ".ad l", ".nh", ".SH NAME", "%s \\- %s" % (escape(program), escape(summary)),
           ".SH SYNOPSIS", synopsis(" ".join(usage)), ".SH DESCRIPTION"]
    sections = list(blocks(rest))
    seen_options = False
    for block in sections:
        if OPTION.match(block[0]):
            if not seen_options:
                out.append(".SH OPTIONS")
                seen_options = True
            out += options(block)
        else:
            if seen_options and ".SH NOTES" not in out:
                out.append(".SH NOTES")
            out.append(".PP")
            out += [line(escape(t.strip())) for t in block]
    return "\n".join(out) + "\n"


def changelog_date(path):
    """The date of the latest entry, as "December 2026"."""
    months = ["January", "February", "March", "April", "May", "June", "July", "August",
              "September", "October", "November", "December"]
    with open(path, encoding="utf-8") as f:
        for text in f:
            match = SIGNATURE.match(text.rstrip("\n"))
            if match:
                # RFC 5322: "Thu, 17 Dec 2026 12:00:00 +0100"
                day, month, year = match.group(1).split(",", 1)[1].split()[:3]
                abbreviations = [m[:3] for m in months]
                return "%s %s" % (months[abbreviations.index(month)], year)
    raise SystemExit("make_manpage: no signed entry in " + path)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    program, summary, changelog, output = argv

    def run(option):
        return subprocess.run([program, option], capture_output=True, text=True, check=True,
                              timeout=60).stdout

    text = page(run("--help"), run("--version"), summary, changelog_date(changelog))
    data = text.encode("utf-8")
    if output.endswith(".gz"):
        data = gzip.compress(data, compresslevel=9, mtime=0)
    with open(output, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
