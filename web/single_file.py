"""Makes quolvert.html, the page in one file that works opened from a file.

Usage: single_file.py SOURCE_DIR WASM OUTPUT

Takes index.html from SOURCE_DIR and puts into it what it would load: the
style sheet in a <style> element, the icon as a data: URL, the modules as
one inline module script, and quolvert.wasm inlined in base64 in place of
wasm.js, which fetches it. The script that says the folder must be served
goes. The policy allows the inline script and style by their hashes, the
icon as data:, and nothing else: the file makes no request at all.
"""

import base64
import hashlib
import re
import sys
from pathlib import Path

IMPORT = re.compile(r'^import \{([^}]*)\} from "\./([\w.]+)";\n', re.M)
EXPORT = re.compile(r"^export (?:async function|function|class|const|let) (\w+)", re.M)


class Unexpected(Exception):
    pass


def replace_once(text, old, new):
    if text.count(old) != 1:
        raise Unexpected(f"index.html has {text.count(old)} of {old!r}, not one")
    return text.replace(old, new)


def module_name(file):
    return "module_" + re.sub(r"\W", "_", file)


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
        imports = IMPORT.findall(text)
        for _, imported in imports:
            add(imported, file)
        body = IMPORT.sub(lambda m: f"const {{{m[1]}}} = {module_name(m[2])};\n", text)
        exported = EXPORT.findall(body)
        body = EXPORT.sub(lambda m: m[0][len("export "):], body)
        if re.search(r"^\s*(import|export)\b|\bimport\(", body, re.M):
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


def main(source_dir, wasm, output):
    source = Path(source_dir)
    sources = {path.name: path.read_text() for path in source.glob("*.js")}
    encoded = base64.b64encode(Path(wasm).read_bytes()).decode()
    sources["wasm.js"] = (
        "// quolvert.wasm's bytes, inlined, so that the page makes no request.\n"
        f'const WASM = "{encoded}";\n\n'
        "export async function wasmBytes() {\n"
        "  return Uint8Array.from(atob(WASM), (char) => char.charCodeAt(0));\n"
        "}\n")
    script = "\n" + bundle(sources, "app.js")
    style = "\n" + (source / "style.css").read_text()
    for text, end in ((script, "</script"), (style, "</style")):
        if end in text.lower():
            raise Unexpected(f"an inlined text holds {end}")
    icon = base64.b64encode((source / "favicon.svg").read_bytes()).decode()

    page = (source / "index.html").read_text()
    policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page)
    if policy is None:
        raise Unexpected("index.html has no Content-Security-Policy")
    inline = (f"default-src 'none'; script-src {sha256(script)} 'wasm-unsafe-eval'; "
              f"style-src {sha256(style)}; img-src data:; base-uri 'none'; form-action 'none'")
    page = replace_once(page, policy[0], policy[0].replace(policy[1], inline))
    page = replace_once(page, 'href="favicon.svg"', f'href="data:image/svg+xml;base64,{icon}"')
    page = replace_once(page, '<link rel="stylesheet" href="style.css">',
                        f"<style>{style}</style>")
    page = replace_once(page, '<script type="module" src="app.js"></script>',
                        f'<script type="module">{script}</script>')
    page = replace_once(page, '<script src="needs_server.js" defer></script>\n', "")
    if re.search(r'\b(src|href)="(?!data:|#)', page):
        raise Unexpected("quolvert.html still names a file to load")
    Path(output).write_text(page)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().split("\n\n")[1])
    try:
        main(*sys.argv[1:])
    except Unexpected as problem:
        sys.exit(f"single_file.py: {problem}")
