"""Makes the web page's site: the folder to serve, and quolvert.html, the
page in one file that works opened from a file.

Usage: site.py SOURCE_DIR WASM SITE_DIR

Both hold the module gzip-compressed, a sixth of its size, which the page
unpacks: the folder as quolvert.wasm.gz.

The folder: the sources, index.html, the scripts and the style sheet
without their comments, indentation and the blanks between their tokens
(minified below), and every reference from one to another (index.html's,
each module's imports, the worker's and the module's names) with the content
hash of what it names, as ?v=HASH, so that a browser that kept an old part
under heuristic caching asks for the new one. index.html and quolvert.html,
which nothing names, keep their names.

The single file: index.html with what it would load put into it: the style
sheet in a <style> element, the icon as a data: URL, the page's modules as
one inline script, and the worker's modules as one script that it starts
from a blob: URL, with the module in it in base64 in place of wasm.js,
which fetches it; all of it minified as in the folder. The script that
says the folder must be served goes. The policy allows the inline script and style by their hashes,
the worker from blob:, the icon as data:, and nothing else: the file makes
no request at all.

Every module's exports must be imported by another module.
"""

import base64
import gzip
import hashlib
import json
import re
import sys
from pathlib import Path

IMPORT = re.compile(r'^import \{([^}]*)\} from "\./([\w.]+)";\n', re.M)
EXPORT = re.compile(r"^export (?:async function|function|class|const|let) (\w+)", re.M)
# A quoted name of a part of the site in a module, such as "worker.js".
PART = re.compile(r'"(\./)?(\w+\.(?:js|wasm\.gz))"')
# What index.html loads.
LOADED = re.compile(r'(?:href|src)="([\w.]+)"')
ENTRIES = ("app.js", "worker.js", "needs_server.js")


class Unexpected(Exception):
    pass


def replace_once(text, old, new):
    if text.count(old) != 1:
        raise Unexpected(f"index.html has {text.count(old)} of {old!r}, not one")
    return text.replace(old, new)


def module_name(file):
    return "module_" + re.sub(r"\W", "_", file)


def check_exports(sources):
    """Every name that a module exports is imported by another one."""
    imported = set()
    for text in sources.values():
        for names, file in IMPORT.findall(text):
            imported.update((file, name.strip()) for name in names.split(","))
    for file, text in sorted(sources.items()):
        if file in ENTRIES:
            continue
        for name in EXPORT.findall(text):
            if (file, name) not in imported:
                raise Unexpected(f"{file} exports {name}, which no module imports")


def bundle(sources, entry):
    """The modules from entry on as one script: each module's code in a
    function of its own, so that their names stay apart, returning what it
    exports; each import a destructuring of that. Modules come after those
    they import. sources maps a file name to its text."""
    done, parts = set(), []

    def add(file, importer):
        if file in done:
            return
        if file not in sources:
            raise Unexpected(f"{importer} imports {file}, which is not a module of the page")
        text = sources[file]
        for _, imported in IMPORT.findall(text):
            add(imported, file)
        body = IMPORT.sub(lambda m: f"const {{{m[1]}}} = {module_name(m[2])};\n", text)
        exported = EXPORT.findall(body)
        body = EXPORT.sub(lambda m: m[0][len("export "):], body)
        if re.search(r"^\s*(import|export)\b|\bimport\(|import\.meta", body, re.M):
            raise Unexpected(f"{file} has an import or export that this bundler does not read")
        if file == entry:
            parts.append(f"// {file}\n{body}")
        else:
            names = ", ".join(exported)
            parts.append(f"// {file}\nconst {module_name(file)} = (() => {{\n{body}"
                         f"return {{ {names} }};\n}})();\n")
        done.add(file)

    add(entry, "index.html")
    return "\n".join(parts)


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def short_hash(data):
    return hashlib.sha256(data).hexdigest()[:12]


# A word of a script, and the words after which a / begins a regular
# expression rather than a division.
WORD = re.compile(r"[\w$]")
REGEX_AFTER_WORDS = {"return", "typeof", "case", "of", "in", "do", "else", "void", "delete",
                     "new", "throw", "yield", "await"}


def past_string(line, at):
    """Where the string that starts at line[at] ends, past its quote."""
    quote = line[at]
    at += 1
    while line[at] != quote:
        at += 2 if line[at] == "\\" else 1
    return at + 1


def past_code(line, at):
    """Where the code of a template's ${...} from line[at] on ends, past
    its closing brace."""
    depth = 0
    while True:
        char = line[at]
        if char in "'\"":
            at = past_string(line, at)
        elif char == "`":
            at = past_template(line, at)
        elif char == "}" and depth == 0:
            return at + 1
        else:
            depth += {"{": 1, "}": -1}.get(char, 0)
            at += 1


def past_template(line, at):
    at += 1
    while line[at] != "`":
        if line[at] == "\\":
            at += 2
        elif line.startswith("${", at):
            at = past_code(line, at + 2)
        else:
            at += 1
    return at + 1


def past_regex(line, at):
    at += 1
    in_class = False
    while in_class or line[at] != "/":
        if line[at] == "\\":
            at += 1
        elif line[at] in "[]":
            in_class = line[at] == "["
        at += 1
    at += 1
    while at < len(line) and line[at].isalpha():
        at += 1
    return at


def squeezed(line):
    """A line of a script without the blanks that no token needs: a blank
    stays only between two words, and between two + or two -."""
    out = []
    last = ""
    blank = False
    at = 0
    while at < len(line):
        char = line[at]
        if char in " \t":
            blank = True
            at += 1
            continue
        if char in "'\"":
            end = past_string(line, at)
        elif char == "`":
            end = past_template(line, at)
        elif char == "/" and (last == "" or (not WORD.match(last[-1]) and last[-1] not in ")]")
                              or last in REGEX_AFTER_WORDS):
            end = past_regex(line, at)
        elif WORD.match(char):
            end = at + 1
            while end < len(line) and WORD.match(line[end]):
                end += 1
        else:
            end = at + 1
        token = line[at:end]
        if blank and last and ((WORD.match(last[-1]) and WORD.match(token[0]))
                               or (last[-1] in "+-" and token[0] == last[-1])):
            out.append(" ")
        out.append(token)
        last = token
        blank = False
        at = end
    return "".join(out)


# A line that ends so goes on, or one that starts so goes on the line
# before: no semicolon is inserted between them, so they can be one.
GOES_ON = (";", "{", ",", "(", "[", "=>", "&&", "||")
GOES_BACK = ("}", ")", "]", ".")


def minified(script):
    """A script without its comment lines, indentation and the blanks
    between its tokens, which a template text across lines would change,
    so there is none; lines that go on are joined."""
    out = ""
    for line in script.split("\n"):
        if line.count("`") % 2 == 1:
            raise Unexpected(f"a template text goes on past its line: {line.strip()}")
        line = line.strip()
        if line == "" or line.startswith("//"):
            continue
        line = squeezed(line)
        if out != "" and not out.endswith(GOES_ON) and not line.startswith(GOES_BACK):
            out += "\n"
        out += line
    return out + "\n"


def minified_css(style):
    """A style sheet without its comments and indentation, and without the
    blanks after a declaration's colon, after commas and before braces."""
    style = re.sub(r"/\*.*?\*/", "", style, flags=re.S)
    lines = []
    for line in style.split("\n"):
        line = re.sub(r"\s*\{$", "{", line.strip())
        line = re.sub(r",\s+", ",", line)
        if line.endswith(";"):
            line = re.sub(r"^([\w-]+):\s+", r"\1:", line)
        if line != "":
            lines.append(line)
    return "\n".join(lines) + "\n"


def minified_html(page):
    """The page without its indentation, which no element of it keeps."""
    return "\n".join(line.strip() for line in page.split("\n"))


def folder(source, packed, site, sources):
    """The folder's parts, each reference with the hash of what it names."""
    (site / "quolvert.wasm.gz").write_bytes(packed)
    hashes = {"quolvert.wasm.gz": short_hash(packed)}

    def final(file, path=()):
        if file in hashes:
            return
        if file in path:
            raise Unexpected(f"{' -> '.join(path + (file,))} is a loop")
        if file.endswith(".css"):
            data = minified_css((source / file).read_text()).encode()
        elif file not in sources:
            data = (source / file).read_bytes()
        else:
            text = sources[file]
            for match in PART.finditer(text):
                if match[2] in sources:
                    final(match[2], path + (file,))
            text = PART.sub(lambda m: f'"{m[1] or ""}{m[2]}?v={hashes[m[2]]}"'
                            if m[2] in hashes else m[0], text)
            data = minified(text).encode()
        (site / file).write_bytes(data)
        hashes[file] = short_hash(data)

    page = minified_html((source / "index.html").read_text())
    for file in LOADED.findall(page):
        final(file)
    page = LOADED.sub(lambda m: m[0].replace(m[1], f"{m[1]}?v={hashes[m[1]]}"), page)
    (site / "index.html").write_text(page)
    written = set(hashes) | {"index.html"}
    missing = sorted(set(sources) - written)
    if missing:
        raise Unexpected(f"no part of the page names {', '.join(missing)}")


def single_file(source, packed, sources):
    packed = base64.b64encode(packed).decode()
    worker_sources = dict(sources)
    worker_sources["wasm.js"] = (
        "// quolvert.wasm's bytes, compressed and inlined, so that the page makes no request.\n"
        f'const WASM = "{packed}";\n\n'
        "export async function wasmBytes() {\n"
        "  const packed = Uint8Array.from(atob(WASM), (char) => char.charCodeAt(0));\n"
        '  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));\n'
        "  return new Response(stream).arrayBuffer();\n"
        "}\n")
    worker = minified(bundle(worker_sources, "worker.js"))
    page_sources = dict(sources)
    page_sources["worker_start.js"] = (
        "// The worker's modules in one script, inlined, started from a blob: URL.\n"
        f"const WORKER = {json.dumps(worker, ensure_ascii=False)};\n\n"
        "export function startWorker() {\n"
        '  return new Worker(URL.createObjectURL(new Blob([WORKER], { type: "text/javascript" })));\n'
        "}\n")
    script = "\n" + minified(bundle(page_sources, "app.js"))
    style = "\n" + minified_css((source / "style.css").read_text())
    for text, end in ((script, "</script"), (style, "</style"), (script, "<!--")):
        if end in text.lower():
            raise Unexpected(f"an inlined text holds {end}")
    icon = base64.b64encode((source / "favicon.svg").read_bytes()).decode()

    page = minified_html((source / "index.html").read_text())
    policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page)
    if policy is None:
        raise Unexpected("index.html has no Content-Security-Policy")
    inline = (f"default-src 'none'; script-src {sha256(script)} 'wasm-unsafe-eval'; "
              f"worker-src blob:; style-src {sha256(style)}; img-src data:; base-uri 'none'; "
              "form-action 'none'")
    page = replace_once(page, policy[0], policy[0].replace(policy[1], inline))
    page = replace_once(page, 'href="favicon.svg"', f'href="data:image/svg+xml;base64,{icon}"')
    page = replace_once(page, '<link rel="stylesheet" href="style.css">',
                        f"<style>{style}</style>")
    page = replace_once(page, '<script type="module" src="app.js"></script>',
                        f'<script type="module">{script}</script>')
    page = replace_once(page, '<script src="needs_server.js" defer></script>\n', "")
    if re.search(r'\b(src|href)="(?!data:|#)', page):
        raise Unexpected("quolvert.html still names a file to load")
    return page


def main(source_dir, wasm_path, site_dir):
    source = Path(source_dir)
    site = Path(site_dir)
    sources = {path.name: path.read_text() for path in source.glob("*.js")}
    check_exports(sources)
    packed = gzip.compress(Path(wasm_path).read_bytes(), 9, mtime=0)
    folder(source, packed, site, sources)
    (site / "quolvert.html").write_text(single_file(source, packed, sources))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().split("\n\n")[1])
    try:
        main(*sys.argv[1:])
    except Unexpected as problem:
        sys.exit(f"site.py: {problem}")
