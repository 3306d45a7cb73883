#!/usr/bin/env python3
"""Turns a program's usage text (what it prints for --help) into its manual page or
its bash completion, so that the three never disagree.

    usage2doc.py man PROGRAM VERSION SUMMARY < usage.txt > PROGRAM.1
    usage2doc.py bash PROGRAM < usage.txt > completion

The usage text's form: a first line "usage: PROGRAM ...", lines of description, option
lines "  -x, --option VALUE   what it does" (two spaces in front, two or more before
the text), deeper-indented lines that go on with the option above, and paragraphs
after the options; a paragraph starting "Exit status:" becomes its own section.
"""
import re
import sys

OPTION = re.compile(r"^  (-\S.*?)(?:\s{2,}(.*))?$")
MORE = re.compile(r"^\s{4,}(\S.*)$")


def parse(text):
    lines = text.rstrip("\n").split("\n")
    if not lines or not lines[0].startswith("usage: "):
        raise SystemExit("usage2doc: the text does not start with 'usage: '")
    synopsis = lines[0][len("usage: "):]
    description, options, after = [], [], []
    for line in lines[1:]:
        m = OPTION.match(line)
        if m:
            options.append([m.group(1), m.group(2) or ""])
            continue
        m = MORE.match(line)
        if m and options and not after:
            options[-1][1] = (options[-1][1] + " " + m.group(1)).strip()
            continue
        (after if options else description).append(line.strip())
    return synopsis, description, options, after


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def paragraphs(lines):
    out, current = [], []
    for line in lines + [""]:
        if line:
            current.append(line)
        elif current:
            out.append(" ".join(current))
            current = []
    return out


def man(program, version, summary, text):
    synopsis, description, options, after = parse(text)
    name, _, args = synopsis.partition(" ")
    out = [f'.TH {roff(program.upper())} 1 "" "{roff(program)} {roff(version)}" "User Commands"',
           ".SH NAME", f"{roff(program)} \\- {roff(summary)}",
           ".SH SYNOPSIS", f".B {roff(name)}", roff(args)]
    out.append(".SH DESCRIPTION")
    for p in paragraphs(description):
        out += [".PP", roff(p)]
    if options:
        out.append(".SH OPTIONS")
        for flag, what in options:
            out += [".TP", f".B {roff(flag)}", roff(what)]
    status = False
    for p in paragraphs(after):
        if p.startswith("Exit status:"):
            out += [".SH EXIT STATUS", roff(p[len("Exit status:"):].strip())]
            status = True
        else:
            out += [".PP", roff(p)]
    if not status:
        out += [".SH EXIT STATUS", "0 on success."]
    return "\n".join(out) + "\n"


def bash(program, text):
    _, _, options, _ = parse(text)
    words, files, folders, choices, values = [], [], [], {}, []
    for flag, _ in options:
        for part in flag.split(", "):
            opt, _, arg = part.partition(" ")
            words.append(opt)
            if not arg:
                continue
            if "|" in arg:
                choices[opt] = arg.replace("|", " ")
            elif arg.startswith("FILE"):
                files.append(opt)
            elif arg.startswith("DIR"):
                folders.append(opt)
            else:
                values.append(opt)
    fn = "_" + re.sub(r"\W", "_", program)
    out = [f"# bash completion for {program}; made from its usage text.",
           f"{fn}()", "{",
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}",
           "    COMPREPLY=()", '    case "$prev" in']
    if files:
        out.append(f'        {"|".join(files)}) COMPREPLY=($(compgen -f -- "$cur")); return ;;')
    if folders:
        out.append(f'        {"|".join(folders)}) COMPREPLY=($(compgen -d -- "$cur")); return ;;')
    for opt, words_of in choices.items():
        out.append(f'        {opt}) COMPREPLY=($(compgen -W "{words_of}" -- "$cur")); return ;;')
    if values:
        out.append(f'        {"|".join(values)}) return ;;')
    out += ["    esac",
            '    if [[ "$cur" == -* ]]; then',
            f'        COMPREPLY=($(compgen -W "{" ".join(words)}" -- "$cur"))',
            "    else",
            "        local IFS=$'\\n'",
            "        COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.@(psc|bsc|pcu|PSC|BSC|PCU)' -- \"$cur\"))",
            "    fi",
            "}",
            f"complete -o filenames -F {fn} {program}"]
    return "\n".join(out) + "\n"


def main(argv):
    text = sys.stdin.read()
    if len(argv) == 5 and argv[1] == "man":
        sys.stdout.write(man(argv[2], argv[3], argv[4], text))
    elif len(argv) == 3 and argv[1] == "bash":
        sys.stdout.write(bash(argv[2], text))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
