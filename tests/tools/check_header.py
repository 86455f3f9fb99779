#!/usr/bin/env python3
"""Checks the script author's header and help file against the plugin's exports.

Veskaro.as: every export declared in the old style (unquoted function name), four argument words,
each of a kind the export accepts in that position; no name outside the export list; script
names unique. Veskaro.hs: one entry per export, every variant named in its export's entry,
the header fields present, ASCII only (the English help) or UTF-8 (the Japanese one, given with
--help-ja). The two help files list the same entries in the same order, with the same first
%prm line (so the same parameters), the same %href links, the same numbers and constants in
what their %inst says about stat, and the same %sample code. Every %sample compiles against
the header: each plugin call is declared, passes no more arguments than its declaration takes
and no string where it takes a number, and each VSK_ constant is defined. --readmes: the
package user's readmes are UTF-8 and name both DLLs, headers and help files, and the licence.
With --dll the DLL's
own export table is read too: every name it exports must be declared, and under its decorated
name as well.

--runtime 64 checks the 64-bit runtime's header (Veskaro64.as, naming Veskaro64.dll): there a
script integer cannot carry an address, so no address may be declared as sptr. --same-as
names the 32-bit header, whose declarations and constants it must repeat exactly.

--selftest breaks a copy of the header in known ways and expects each break to be reported.
"""
import argparse
import re
import subprocess
import sys

# Argument kinds per export: i integer, s screen, v variable, t string, a archive text,
# h the host's plugin-information block, x ignored.
EXPORTS = {
    "tazu_GetTazuVER": "xxxv",
    "tazu_fset": "sxxx", "tazu_tset": "sxxx", "tazu_copyset": "iiii", "tazu_gcopy": "iiii",
    "tazu_gcopy2": "ixxx", "tazu_gcopy2e": "ixxx",
    "tazu_GFade": "iixx", "tazu_GFade2": "vxxx",
    "tazu_polycopy": "iiii", "tazu_zoomcopy": "iiii",
    "tazu_rotset": "iiix", "tazu_rotpos": "iiii", "tazu_rotclip": "iiii", "tazu_rotcopy": "iiii",
    "tazu_meshcpy": "iiii", "tazu_meshcopy": "iiix", "tazu_meshboxs": "iiix",
    "tazu_MeshBOX": "siii",
    "tazu_mozcopy": "iiii", "tazu_fillcopy": "iiii", "tazu_tilecopy": "iiii",
    "tazu_HGCP320": "ixxx",
    "tazu_gfini": "siix", "tazu_gfcopy": "sixx", "tazu_gfdec": "iiix", "tazu_gfinc": "iiix",
    "tazu_dpminit": "xxxa", "tazu_dpmhost": "hxxx",
    "tazu_PCP2Load": "stxa", "tazu_PCP2BLoad": "stia", "tazu_GetQVXFormat": "xtia",
    "tazu_PCPDecode": "siix", "tazu_PCPDiffPos": "xxxx", "tazu_PCPSaveA": "xxxx",
    "tazu_PCPSaveD": "xxxx", "tazu_PCPEncode": "xxxx",
    "chibi_Init": "xxxx", "chibi_Free": "iixx", "chibi_GetInfo": "iixx", "chibi_AllFree": "xxxx",
    "chibi_Get": "siii", "chibi_GetF": "siii",
    "chibi_Compress": "ixxx", "chibi_Put": "siix", "chibi_SetCLIP": "iiii", "chibi_PutM": "siix",
    "chibi_LoadQV": "itia", "chibi_LoadQVX": "itii",
    "tazu_dsinit": "siii", "tazu_dsexit": "xxxx", "tazu_dsfree": "ixxx", "tazu_dsdup": "iixx",
    "tazu_dsload": "tiia", "tazu_dsloadB": "tiia",
    "tazu_dsplay": "iiix", "tazu_dsstop": "ixxx", "tazu_dsstopall": "xxxx", "tazu_dsstat": "ixxx",
    "tazu_dssetvol": "iixx", "tazu_dssetpan": "iixx", "tazu_dssetfreq": "iixx",
    "tazu_dsgetfreq": "ixxx", "tazu_dsgetpos": "vixx",
    "tazu_KWSupportSet": "vxxx", "tazu_KWSupportXOR": "vixx", "tazu_countset": "xxxx",
    "tazu_count": "xxxx", "tazu_countlook": "xxxx", "tazu_counter": "xxxx",
    "tazu_JoyGet": "viix", "tazu_GetSysColor": "ixxx", "tazu_frename": "ttxx",
    "tazu_fattrib": "xtix", "tazu_fgetattr": "vtxx",
    "tazu_InitBGMAP": "viix", "tazu_ChkBGMAP": "viix", "tazu_SetBGMAP": "iiix",
    "tazu_GetBGMAP": "iixx",
}

# What a declared argument word may be, per kind. A screen may come as the current screen or
# as a variable filled by mref; a string as a string or a string variable; an archive text
# also as the host's own packed-data text.
ACCEPTS = {
    "i": {"int", "sptr"},
    "s": {"screen", "var"},
    "v": {"var", "refstr"},
    "t": {"str", "sptr", "var"},
    "a": {"str", "sptr", "var", "archive"},
    "h": {"hostinfo"},
    "x": {"int", "sptr", "var", "str", "screen", "refstr", "archive", "null"},
}
# On the 64-bit runtime an address comes only from the host (var, bmscr, str, refstr, the
# packed-data text), never from a script integer.
ACCEPTS_64 = {k: v - {"sptr"} if k != "x" else v for k, v in ACCEPTS.items()}
DLL_NAMES = {"32": "Veskaro.dll", "64": "Veskaro64.dll"}
TYPE_WORDS = {"int": "int", "var": "var", "str": "str", "sptr": "sptr", "bmscr": "screen",
              "prefstr": "refstr", "nullptr": "null"}

# Constants whose values scripts test.
CONSTANTS = {
    "VSK_SND_PLAYING": 1, "VSK_SND_BUFFERLOST": 2, "VSK_SND_LOOPING": 4,
    "VSK_DS_COOPLEVEL": 2, "VSK_DS_EMPTYSLOT": 2, "VSK_DS_NOPRIMARY": 3, "VSK_DS_FORMAT": 4,
    "VSK_DS_NOPRIMARYBUF": 31, "VSK_DS_BADFORMAT": 41, "VSK_DS_INVALIDCALL": 42,
    "VSK_DS_INVALIDPARAM": 43, "VSK_DS_OUTOFMEMORY": 44, "VSK_DS_PRIOLEVELNEEDED": 45,
    "VSK_DS_UNSUPPORTED": 46,
    "VSK_ATTR_READONLY": 1, "VSK_ATTR_HIDDEN": 2, "VSK_ATTR_DIRECTORY": 16, "VSK_ATTR_ARCHIVE": 32,
    "VSK_JOY_LEFT": 1, "VSK_JOY_UP": 2, "VSK_JOY_RIGHT": 4, "VSK_JOY_DOWN": 8,
    "VSK_JOY_BUTTON1": 16, "VSK_JOY_BUTTON2": 32, "VSK_JOY_BUTTON3": 64, "VSK_JOY_BUTTON4": 128,
    "VSK_QV_FILL": 48, "VSK_QV_SKIP": 49, "VSK_NOMEM": 100,
}

HELP_HEADER_FIELDS = ["%dll", "%ver", "%date", "%author", "%group", "%type", "%note", "%port"]


def hsp_number(tok):
    tok = tok.strip()
    neg = tok.startswith("-")
    if neg:
        tok = tok[1:]
    if tok.startswith("$"):
        v = int(tok[1:], 16)
    elif tok.lower().startswith("0x"):
        v = int(tok[2:], 16)
    else:
        v = int(tok)
    return -v if neg else v


def code_words(code):
    """Argument words of an old-style numeric type code."""
    known = 0x3 | 0x4 | 0x10 | 0x20 | 0x200
    if code & ~known or (code & 3) == 3 or (code & 0x30) == 0x30:
        return None
    # $200 with $2: the first word is the host's plugin-information block.
    if code & 0x200 and (code & 3) != 2:
        return None
    first = "hostinfo" if code & 0x200 else {0: "int", 1: "var", 2: "screen"}[code & 3]
    second = "str" if code & 4 else "int"
    fourth = "refstr" if code & 0x10 else "archive" if code & 0x20 else "int"
    return [first, second, "int", fourth]


def strip_comment(line):
    out, quoted = [], False
    for i, ch in enumerate(line):
        if ch == '"':
            quoted = not quoted
        if not quoted and (ch == ";" or line.startswith("//", i)):
            break
        out.append(ch)
    return "".join(out).strip()


def parse_header(text, runtime="32"):
    """Returns (declarations, constants, problems); a declaration is (script, dll, words, line)."""
    decls, consts, problems = [], {}, []
    dll_name = DLL_NAMES[runtime]
    uselib = False
    for no, raw in enumerate(text.splitlines(), 1):
        line = strip_comment(raw)
        if not line:
            continue
        m = re.match(r"#uselib\s+\"([^\"]*)\"$", line)
        if m:
            if m.group(1).lower() != dll_name.lower():
                problems.append("line %d: #uselib names %s, this header is for %s" %
                                (no, m.group(1), dll_name))
            uselib = True
            continue
        m = re.match(r"#const\s+(?:global\s+)?(\w+)\s+(\S+)$", line)
        if m:
            try:
                consts[m.group(1)] = hsp_number(m.group(2))
            except ValueError:
                problems.append("line %d: constant %s is not a number" % (no, m.group(1)))
            continue
        if not line.startswith("#func"):
            continue
        m = re.match(r"#func\s+(?:global\s+)?(\w+)\s+(?:onexit\s+)?(\"[^\"]*\"|\S+)\s*(.*)$", line)
        if not m:
            problems.append("line %d: cannot read the declaration" % no)
            continue
        script, dll, types = m.group(1), m.group(2), m.group(3).strip()
        if dll.startswith('"'):
            problems.append("line %d: %s names its DLL function in quotes (new style: stat would "
                            "not be the negated result)" % (no, script))
            dll = dll.strip('"')
        if types.startswith("$") or re.fullmatch(r"\d+", types or "x"):
            words = code_words(hsp_number(types))
            if words is None:
                problems.append("line %d: %s has an unknown type code %s" % (no, script, types))
                continue
        else:
            names = [t.strip().lower() for t in types.split(",")] if types else []
            bad = [t for t in names if t not in TYPE_WORDS]
            if bad:
                problems.append("line %d: %s has unknown types %s" % (no, script, bad))
                continue
            words = [TYPE_WORDS[t] for t in names]
        decls.append((script, dll, words, no))
    if not uselib:
        problems.append('no #uselib "%s"' % dll_name)
    return decls, consts, problems


def check_header(text, dll_exports=None, runtime="32"):
    decls, consts, problems = parse_header(text, runtime)
    accepts = ACCEPTS_64 if runtime == "64" else ACCEPTS
    seen_script, by_export = {}, {}
    for script, dll, words, no in decls:
        if script in seen_script:
            problems.append("line %d: script name %s declared twice" % (no, script))
        seen_script[script] = no
        if dll not in EXPORTS:
            problems.append("line %d: %s calls %s, which the plugin does not export" % (no, script, dll))
            continue
        if len(words) != 4:
            problems.append("line %d: %s passes %d argument words, the export takes 4" %
                            (no, script, len(words)))
            continue
        for i, (kind, word) in enumerate(zip(EXPORTS[dll], words), 1):
            if word not in accepts[kind]:
                problems.append("line %d: %s argument %d is %s, the export takes %s there" %
                                (no, script, i, word, {"i": "an integer", "s": "a screen",
                                 "v": "a variable", "t": "a string", "a": "an archive text",
                                 "h": "the host's information block", "x": "nothing"}[kind]))
        if words in [w for w, _ in by_export.get(dll, [])]:
            problems.append("line %d: %s repeats an earlier declaration of %s" % (no, script, dll))
        by_export.setdefault(dll, []).append((words, script))
    missing = sorted(set(EXPORTS) - set(by_export))
    if missing:
        problems.append("exports not declared: %s" % missing)
    for name, want in CONSTANTS.items():
        if name not in consts:
            problems.append("constant %s missing" % name)
        elif consts[name] != want:
            problems.append("constant %s is %d, should be %d" % (name, consts[name], want))
    if dll_exports is not None:
        plain = {n for n in dll_exports if not n.startswith("_")}
        for n in sorted(plain):
            if n not in by_export:
                problems.append("the DLL exports %s, the header does not declare it" % n)
            if "_%s@16" % n not in dll_exports:
                problems.append("the DLL lacks the decorated name _%s@16 that the header uses" % n)
    return problems, by_export


def check_help(text, by_export, ascii_only=True):
    problems = []
    try:
        if ascii_only:
            text.encode("ascii")
    except UnicodeEncodeError as e:
        problems.append("help file is not ASCII (offset %d)" % e.start)
    parts = re.split(r"^%index[ \t]*\n", text, flags=re.M)
    head, entries = parts[0], parts[1:]
    for field in HELP_HEADER_FIELDS:
        if not re.search(r"^%s\s*$" % field, head, re.M):
            problems.append("help header lacks %s" % field)
    seen = {}
    for body in entries:
        lines = body.splitlines()
        name = lines[0].strip() if lines else ""
        if name in seen:
            problems.append("help has two entries for %s" % name)
        seen[name] = body
        if name not in EXPORTS:
            problems.append("help entry %s is not an export" % name)
            continue
        for field in ("%prm", "%inst", "%sample", "%href"):
            if not re.search(r"^%s\s*$" % field, body, re.M):
                problems.append("help entry %s lacks %s" % (name, field))
        if len(lines) < 2 or not lines[1].strip() or lines[1].startswith("%"):
            problems.append("help entry %s lacks its one-line summary" % name)
        for _, script in by_export.get(name, []):
            if not re.search(r"\b%s\b" % re.escape(script), body):
                problems.append("help entry %s does not name its variant %s" % (name, script))
    missing = sorted(set(EXPORTS) - set(seen))
    if missing:
        problems.append("help lacks entries for %s" % missing)
    return problems


def help_entries(text):
    """[(name, {field: text})] of a help file, in file order."""
    out = []
    for body in re.split(r"^%index[ \t]*\n", text, flags=re.M)[1:]:
        lines = body.splitlines()
        fields, field = {}, None
        for line in lines[2:]:
            m = re.match(r"^(%\w+)\s*$", line)
            if m:
                field = m.group(1)
                fields[field] = []
            elif field is not None and not line.startswith(";"):
                fields[field].append(line)
        out.append((lines[0].strip() if lines else "",
                    {k: "\n".join(v).strip() for k, v in fields.items()}))
    return out


def prm_params(first):
    """The parameter names of a first %prm line; "(...)" means none."""
    first = first.strip()
    if first.startswith("("):
        return []
    return [p.strip() for p in first.split(",")]


def stat_tokens(inst):
    """Numbers and VSK_ constants in what an %inst says about stat."""
    said = [l for l in inst.splitlines() if re.search(r"(?<![\w])stat(?![\w])", l)]
    return sorted(set(re.findall(r"VSK_\w+|(?<![\w$])-?\$[0-9A-Fa-f]+|(?<![\w$])-?\d+",
                                 "\n".join(said))))


def sample_code(sample):
    """A sample's code without comments or spacing."""
    lines = [re.sub(r"\s+", " ", strip_comment(l)) for l in sample.splitlines()]
    return [l for l in lines if l]


def check_help_pair(en_text, ja_text):
    """The English and Japanese help list the same entries and say the same about each."""
    problems = []
    en, ja = help_entries(en_text), help_entries(ja_text)
    if [n for n, _ in en] != [n for n, _ in ja]:
        problems.append("the help files list other entries or another order: only English %s, "
                        "only Japanese %s" % (sorted({n for n, _ in en} - {n for n, _ in ja}),
                                              sorted({n for n, _ in ja} - {n for n, _ in en})))
    head = lambda t: re.split(r"^%index[ \t]*\n", t, flags=re.M)[0]
    for field in ("%dll", "%ver", "%date", "%port"):
        pick = lambda t: re.search(r"^%s\s*\n(.*)$" % field, head(t), re.M)
        a, b = pick(en_text), pick(ja_text)
        if a and b and a.group(1).strip() != b.group(1).strip():
            problems.append("help header %s differs: %r and %r" % (field, a.group(1), b.group(1)))
    ja_by = dict(ja)
    groups = {}  # each English group is one Japanese group, and the other way round
    for name, e in en:
        j = ja_by.get(name)
        if j is None:
            continue
        pair = (e.get("%group", ""), j.get("%group", ""))
        for side, key in ((0, pair[0]), (1, pair[1])):
            seen = groups.setdefault((side, key), pair)
            if seen != pair:
                problems.append("%s: group %r / %r, where an earlier entry has %r / %r" %
                                ((name,) + pair + seen))
        ep, jp = e.get("%prm", "").splitlines()[:1], j.get("%prm", "").splitlines()[:1]
        ep, jp = (ep or [""])[0], (jp or [""])[0]
        if prm_params(ep) != prm_params(jp):
            problems.append("%s: %%prm %r in English, %r in Japanese" % (name, ep, jp))
        if e.get("%href", "").split() != j.get("%href", "").split():
            problems.append("%s: %%href differs" % name)
        st_e, st_j = stat_tokens(e.get("%inst", "")), stat_tokens(j.get("%inst", ""))
        if st_e != st_j:
            problems.append("%s: stat is said with %s in English, %s in Japanese" % (name, st_e, st_j))
        if sample_code(e.get("%sample", "")) != sample_code(j.get("%sample", "")):
            problems.append("%s: the %%sample code differs" % name)
    return problems


def split_args(text):
    """Top-level comma-separated arguments of a command."""
    args, depth, quoted, cur = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch == "(":
            depth += 1
        elif not quoted and ch == ")":
            depth -= 1
        elif not quoted and depth == 0 and ch == ",":
            args.append(cur.strip())
            cur = ""
            continue
        cur += ch
    if cur.strip() or args:
        args.append(cur.strip())
    return args


def check_help_samples(text, decls, consts, label):
    """Every entry's %sample compiles against the header."""
    problems = []
    for name, fields in help_entries(text):
        code = re.sub(r'"[^"]*"', '""', "\n".join(sample_code(fields.get("%sample", ""))))
        problems += check_code("%s %s sample" % (label, name), code, decls, consts)
    return problems


# What each package readme must name: the files a user picks between and the licence.
README_NAMES = ["Veskaro.dll", "Veskaro64.dll", "Veskaro.as", "Veskaro64.as", "hsphelp/Veskaro.hs",
                "hsphelp_en/Veskaro.hs", "LICENSE", "zlib", '"the Veskaro authors"', "2027",
                "THIRD_PARTY_NOTICES.txt"]


def check_readmes(paths):
    problems = []
    for path in paths:
        try:
            text = open(path, encoding="utf-8").read()
        except UnicodeDecodeError as e:
            problems.append("%s is not UTF-8 (offset %d)" % (path, e.start))
            continue
        for name in README_NAMES:
            if name not in text:
                problems.append("%s does not name %s" % (path, name))
    return problems


# Argument words the host fills in itself: the script passes nothing for them.
IMPLICIT = {"screen", "hostinfo", "archive", "refstr", "null"}


def check_calls(path, code, decls):
    """Each call passes no more arguments than its declaration takes, no string where it takes
    a number and a variable where it takes one (strings are already blanked, so every ':' ends
    a statement)."""
    problems = []
    takes = {d[0]: [w for w in d[2] if w not in IMPLICIT] for d in decls}
    for no, line in enumerate(code.splitlines(), 1):
        for stmt in line.split(":"):
            m = re.match(r"\s*((?:tazu|chibi)_\w+)\b(?!\s*[=(])(.*)$", stmt)
            if not m or m.group(1) not in takes:
                continue
            name, args, want = m.group(1), split_args(m.group(2)), takes[m.group(1)]
            if len(args) > len(want):
                problems.append("%s line %d: %s takes %d arguments, given %d" %
                                (path, no, name, len(want), len(args)))
            for i, (arg, word) in enumerate(zip(args, want), 1):
                if word == "int" and arg.startswith('"'):
                    problems.append("%s line %d: argument %d of %s must be a number, not a string" %
                                    (path, no, i, name))
                if word == "var" and arg and not re.fullmatch(r"[A-Za-z_]\w*(\(.*\))?", arg):
                    problems.append("%s line %d: argument %d of %s must be a variable, not %s" %
                                    (path, no, i, name, arg))
    return problems


def check_code(path, code, decls, consts):
    """Script code (comments gone, strings blanked) against the header: every plugin name it
    uses is declared, every VSK_ constant defined, every call's arguments fit."""
    problems = []
    scripts = {d[0] for d in decls}
    for word in sorted(set(re.findall(r"\b(?:tazu|chibi)_\w+", code)) - scripts):
        problems.append("%s calls %s, which the header does not declare" % (path, word))
    for word in sorted(set(re.findall(r"\bVSK_\w+", code)) - set(consts)):
        problems.append("%s uses %s, which the header does not define" % (path, word))
    return problems + check_calls(path, code, decls)


def check_samples(paths, decls, consts):
    """Every plugin call and constant a sample uses is one the header declares, called with
    arguments its declaration takes."""
    problems = []
    for path in paths:
        text = open(path, encoding="utf-8", errors="replace").read()
        if path.endswith(".md"):  # the script blocks of a page
            text = "\n".join(b for b in re.findall(r"^```[^\n]*\n(.*?)^```", text, re.S | re.M)
                              if "#include" in b)
        try:
            text.encode("ascii")
        except UnicodeEncodeError:
            problems.append("%s is not ASCII" % path)
        if '#include "Veskaro.as"' not in text:
            problems.append("%s does not include Veskaro.as" % path)
        code = "\n".join(strip_comment(l) for l in text.splitlines())
        problems += check_code(path, re.sub(r'"[^"]*"', '""', code), decls, consts)
    return problems


def check_same(text, text32, runtime):
    """The header repeats the 32-bit header's declarations and constants exactly."""
    decls, consts, _ = parse_header(text, runtime)
    decls32, consts32, _ = parse_header(text32)
    problems = []
    mine = [d[:3] for d in decls]
    theirs = [d[:3] for d in decls32]
    for d in theirs:
        if d not in mine:
            problems.append("%s is declared as %s in the 32-bit header, not here" % (d[0], d[2]))
    for d in mine:
        if d not in theirs:
            problems.append("%s (%s) is not in the 32-bit header" % (d[0], d[2]))
    if not problems and mine != theirs:
        problems.append("declarations in another order than in the 32-bit header")
    if consts != consts32:
        problems.append("constants differ from the 32-bit header: %s" % sorted(
            set(consts.items()) ^ set(consts32.items())))
    return problems


def dll_export_names(objdump, dll):
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    m = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(\n\n|\Z)", out, re.S)
    names = set()
    if m:
        for line in m.group(1).splitlines():
            mm = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if mm:
                names.add(mm.group(1))
    return names


def selftest(header_text, help_text, ja_text=None):
    """Each break must be reported; the unbroken files must pass."""
    def sub(pattern, repl, text=header_text):
        out, n = re.subn(pattern, repl, text, count=1, flags=re.M)
        assert n == 1, pattern
        return out

    header64 = header_text.replace('"Veskaro.dll"', '"Veskaro64.dll"')

    cases = [
        ("quoted DLL name", sub(r"^(#func\s+tazu_fset\s+)tazu_fset", r'\1"tazu_fset"'), None),
        ("three words", sub(r"^(#func\s+tazu_copyset\s+tazu_copyset\s+)int,int,int,int",
                            r"\1int,int,int"), None),
        ("integer for a variable", sub(r"^(#func\s+tazu_GFade2\s+tazu_GFade2\s+)var", r"\1int"), None),
        ("integer for a screen", sub(r"^(#func\s+chibi_Put\s+chibi_Put\s+)\$2", r"\1$0"), None),
        ("string for an integer", sub(r"^(#func\s+tazu_dsplay\s+tazu_dsplay\s+)int", r"\1str"), None),
        ("declaration removed", sub(r"^#func\s+tazu_counter\s.*$", ""), None),
        ("host block as a screen", sub(r"^(#func\s+tazu_dpmhost\s+tazu_dpmhost\s+)\$202", r"\1$2"),
         None),
        ("host block without its screen bit",
         sub(r"^(#func\s+tazu_dpmhost\s+tazu_dpmhost\s+)\$202", r"\1$200"), None),
        ("unknown export", header_text + "\n#func tazu_nothing tazu_nothing $0\n", None),
        ("script name twice", header_text + "\n#func tazu_fset tazu_tset $2\n", None),
        ("wrong constant", sub(r"^(#const\s+VSK_SND_LOOPING\s+)\S+", r"\g<1>8"), None),
        ("export missing from the header but in the DLL", sub(r"^#func\s+tazu_counter\s.*$", ""),
         {"tazu_counter", "_tazu_counter@16"}),
    ]
    cases = [c + ("32",) for c in cases] + [
        ("address through sptr on the 64-bit runtime",
         sub(r"^(#func\s+tazu_dsload\s+tazu_dsload\s+)str", r"\1sptr", header64), None, "64"),
        ("the 32-bit DLL named in the 64-bit header", header_text, None, "64"),
    ]
    failures = []
    problems, by_export = check_header(header_text)
    problems += check_help(help_text, by_export)
    if problems:
        failures.append("the unbroken files fail: %s" % problems[:3])
    for label, text, dll, runtime in cases:
        if not check_header(text, dll, runtime)[0]:
            failures.append("not reported: %s" % label)
    if check_header(header64, None, "64")[0] or check_same(header64, header_text, "64"):
        failures.append("the unbroken 64-bit header fails")
    for label, text in [
        ("64-bit declaration differs", sub(r"^(#func\s+tazu_GFade2\s+tazu_GFade2\s+)var,int",
                                           r"\1var,var", header64)),
        ("64-bit constant differs", sub(r"^(#const\s+VSK_NOMEM\s+)\S+", r"\g<1>101", header64)),
    ]:
        if not check_same(text, header_text, "64"):
            failures.append("not reported: %s" % label)
    for label, text in [
        ("help entry removed", re.sub(r"^%index\s*\ntazu_gcopy2e\s*\n", "%index\ntazu_gcopy2x\n",
                                      help_text, flags=re.M)),
        ("non-ASCII help", help_text + "\n\u00e9\n"),
        ("variant not named", help_text.replace("tazu_fset_var", "tazu_fset_other")),
    ]:
        if not check_help(text, by_export):
            failures.append("not reported: %s" % label)
    n = len(cases) + 5
    decls, consts, _ = parse_header(header_text)
    if check_help_samples(help_text, decls, consts, "English"):
        failures.append("the unbroken help samples fail")
    for label, text in [
        ("sample calls an undeclared name", help_text.replace("tazu_gcopy 32, 16, 128, 64",
                                                              "tazu_gcopyx 32, 16, 128, 64")),
        ("sample passes too many arguments", help_text.replace("tazu_gcopy 32, 16, 128, 64",
                                                               "tazu_gcopy 32, 16, 128, 64, 1")),
        ("sample passes a string for a number", help_text.replace("chibi_Free 10, 19",
                                                                  'chibi_Free "10", 19')),
        ("sample uses an undefined constant", help_text.replace("tazu_HGCP320 VSK_HG_BLOCK",
                                                                "tazu_HGCP320 VSK_HG_BLOCKS")),
    ]:
        n += 1
        if text == help_text:
            failures.append("break not applied: %s" % label)
        elif not check_help_samples(text, decls, consts, "English"):
            failures.append("not reported: %s" % label)
    if ja_text is not None:
        if check_help_pair(help_text, ja_text) or check_help(ja_text, by_export, False):
            failures.append("the unbroken help pair fails")
        def ja_sub(pattern, repl):
            out, k = re.subn(pattern, repl, ja_text, count=1, flags=re.M | re.S)
            return out if k == 1 else ja_text
        for label, text in [
            ("Japanese entry removed", ja_sub(r"^%index\s*\ntazu_gcopy2e\s*\n.*?(?=^%index)", "")),
            ("Japanese parameter dropped", ja_sub(r"^(%prm\s*\n)x, y, w, h$", r"\1x, y, w")),
            ("Japanese stat value changed", ja_sub(r"VSK_NOMEM \(100\)", "VSK_NOMEM (101)")),
            ("Japanese link dropped", ja_sub(r"^(%href\s*\n)tazu_tset\n", r"\1")),
            ("Japanese sample code changed", ja_sub(r"tazu_gcopy 32, 16, 128, 64",
                                                    "tazu_gcopy 32, 16, 128, 60")),
            ("Japanese entries swapped", ja_sub(r"^%index\s*\ntazu_fset\s*\n", "%index\ntazu_tset\n")),
            ("Japanese entry in another group", ja_sub(r"(^%index\s*\ntazu_gcopy2e\s*\n.*?^%group\s*\n)[^\n]+",
                                                       r"\1フェード転送")),
        ]:
            n += 1
            if text == ja_text:
                failures.append("break not applied: %s" % label)
            elif not check_help_pair(help_text, text):
                failures.append("not reported: %s" % label)
    decls = parse_header(header_text)[0]
    calls = [("too many arguments", "tazu_MeshBOX 8, 8, 1, 2"),
             ("a number for a variable", "tazu_InitBGMAP 0, 20, 15"),
             ("a string for a number", 'tazu_SetBGMAP "", 1, 2')]
    if check_calls("ok", "tazu_MeshBOX 8, 8, 1 : tazu_InitBGMAP map, 20, 15", decls):
        failures.append("well-formed calls fail")
    for label, code in calls:
        if not check_calls("sample", code, decls):
            failures.append("not reported: %s" % label)
    return failures, n + len(calls)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", required=True)
    ap.add_argument("--help-file", required=True)
    ap.add_argument("--help-ja", help="the Japanese help, which must say the same")
    ap.add_argument("--objdump")
    ap.add_argument("--dll")
    ap.add_argument("--selftest", action="store_true")
    ap.add_argument("--samples", nargs="*", default=[])
    ap.add_argument("--readmes", nargs="*", default=[], help="the package user's readmes")
    ap.add_argument("--runtime", choices=sorted(DLL_NAMES), default="32")
    ap.add_argument("--same-as", help="the 32-bit header this one must repeat")
    a = ap.parse_args()
    header = open(a.header, encoding="ascii", errors="replace").read()
    helptext = open(a.help_file, encoding="utf-8", errors="replace").read()
    try:
        ja = open(a.help_ja, encoding="utf-8").read() if a.help_ja else None
    except UnicodeDecodeError as e:
        print("FAIL: %s is not UTF-8 (offset %d)" % (a.help_ja, e.start))
        return 1

    if a.selftest:
        failures, n = selftest(header, helptext, ja)
        for f in failures:
            print("FAIL:", f)
        print("%d breaks tried, %d missed" % (n, len(failures)))
        return 1 if failures else 0

    dll = dll_export_names(a.objdump, a.dll) if a.dll else None
    problems, by_export = check_header(header, dll, a.runtime)
    problems += check_help(helptext, by_export)
    if a.same_as:
        problems += check_same(header, open(a.same_as, encoding="ascii", errors="replace").read(),
                               a.runtime)
    decls, consts, _ = parse_header(header, a.runtime)
    problems += check_samples(a.samples, decls, consts)
    problems += check_help_samples(helptext, decls, consts, "English")
    problems += check_readmes(a.readmes)
    if ja is not None:
        problems += check_help(ja, by_export, ascii_only=False)
        problems += check_help_pair(helptext, ja)
        problems += check_help_samples(ja, decls, consts, "Japanese")
    for p in problems:
        print("FAIL:", p)
    decl = sum(len(v) for v in by_export.values())
    print("%d declarations of %d exports" % (decl, len(by_export)))
    print("%d help entries%s, their samples compiled against the header" % (
        len(help_entries(helptext)), " in both languages" if ja is not None else ""))
    if dll is not None:
        plain = {n for n in dll if not n.startswith("_")}
        waiting = sorted(set(EXPORTS) - plain)
        print("the DLL exports %d of the %d; not yet built: %s" % (len(plain), len(EXPORTS),
                                                                   " ".join(waiting) or "none"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
