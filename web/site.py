"""Makes the web page's site: the folder to serve, and quolvert.html, the
page in one file that works opened from a file.

Usage: site.py SOURCE_DIR WASM SITE_DIR

Both hold the module gzip-compressed, a sixth of its size, which the page
unpacks: the folder as quolvert.wasm.gz.

The folder: the sources, the scripts and the style sheet without their
comments and indentation, and every reference from one to another (index.html's, each
module's imports, the worker's and the module's names) with the content
hash of what it names, as ?v=HASH, so that a browser that kept an old part
under heuristic caching asks for the new one. index.html and quolvert.html,
which nothing names, keep their names.

The single file: index.html with what it would load put into it: the style
sheet in a <style> element, the icon as a data: URL, the page's modules as
one inline script, and the worker's modules as one script that it starts
from a blob: URL, with the module in it in base64 in place of wasm.js,
which fetches it; the scripts and the style without their comments and
indentation. The script that says the folder must be
served goes. The policy allows the inline script and style by their hashes,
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


def minified(script):
    """A script without its comment lines and indentation, which a template
    text across lines would change, so there is none."""
    lines = []
    for line in script.split("\n"):
        if line.count("`") % 2 == 1:
            raise Unexpected(f"a template text goes on past its line: {line.strip()}")
        line = line.strip()
        if line != "" and not line.startswith("//"):
            lines.append(line)
    return "\n".join(lines) + "\n"


def minified_css(style):
    """A style sheet without its comments and indentation."""
    style = re.sub(r"/\*.*?\*/", "", style, flags=re.S)
    lines = [line.strip() for line in style.split("\n")]
    return "\n".join(line for line in lines if line != "") + "\n"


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

    page = (source / "index.html").read_text()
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
        f"const WORKER = {json.dumps(worker)};\n\n"
        "export function startWorker() {\n"
        '  return new Worker(URL.createObjectURL(new Blob([WORKER], { type: "text/javascript" })));\n'
        "}\n")
    script = "\n" + minified(bundle(page_sources, "app.js"))
    style = "\n" + minified_css((source / "style.css").read_text())
    for text, end in ((script, "</script"), (style, "</style"), (script, "<!--")):
        if end in text.lower():
            raise Unexpected(f"an inlined text holds {end}")
    icon = base64.b64encode((source / "favicon.svg").read_bytes()).decode()

    page = (source / "index.html").read_text()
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
