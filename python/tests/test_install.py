"""The package as users install it: from pip into a fresh venv as the
README says, and from the Debian package python3-quolvert where
QUOLVERT_PACKAGES names the folder that holds it (packaging/check-packages
does). Each is imported from where it was installed and run."""

import glob
import os
import pathlib
import re
import subprocess

import pytest

from conftest import EXAMPLES, HAS_ANALYSIS, LIBRARY, PACKAGE, ROOT

BLINKER = str(EXAMPLES / "blinker.bin")


def check_installed(python, folder, environment, work):
    """Imports quolvert with python from under folder and lists blinker.bin
    with it, and with python -m quolvert (--traced where the library can)."""
    environment = dict(environment, QUOLVERT_LIBRARY=LIBRARY)
    environment.pop("PYTHONDONTWRITEBYTECODE", None)
    script = ("import quolvert, sys; sys.stdout.write(quolvert.__file__ + '\\n'"
              " + quolvert.listing(open(sys.argv[1], 'rb').read()))")
    result = subprocess.run([python, "-c", script, BLINKER], env=environment, cwd=work,
                            capture_output=True, text=True, check=True)
    where, text = result.stdout.split("\n", 1)
    assert where.startswith(str(folder) + os.sep), where
    assert text == (EXAMPLES / "blinker.lst").read_text()
    command = [python, "-m", "quolvert", BLINKER] + (["--traced"] if HAS_ANALYSIS else [])
    result = subprocess.run(command, env=environment, cwd=work, capture_output=True, text=True)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.endswith("\n") and len(result.stdout) > 1000


def readme_install_block():
    """The README's sh block that installs the package with pip."""
    blocks = re.findall(r"^```sh\n(.*?)^```$", (ROOT / "README.md").read_text(), re.M | re.S)
    found = [block for block in blocks if "pip install" in block]
    assert len(found) == 1, f"README.md has {len(found)} sh blocks that run pip install"
    return found[0]


def untracked(folder):
    if not (ROOT / ".git").exists():
        return None
    return subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain",
                           "--untracked-files=all", "--", str(folder)],
                          capture_output=True, text=True, check=True).stdout


def test_the_readme_installs_it_into_a_fresh_venv(tmp_path):
    # As a user types it in the clone, with Debian's python3 where there is
    # one, and no network: pip may reach no index.
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith(("PYTHON", "PIP_", "VIRTUAL_ENV"))}
    environment.update(HOME=str(tmp_path), PIP_NO_INDEX="1",
                       PATH=os.pathsep.join(["/usr/bin", environment.get("PATH", "")]))
    before = untracked(PACKAGE)
    result = subprocess.run(["bash", "-e", "-c", readme_install_block()], env=environment,
                            cwd=ROOT, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    # The clone stays as it was: nothing built or left beside the sources.
    assert untracked(PACKAGE) == before
    venvs = glob.glob(str(tmp_path / "**" / "pyvenv.cfg"), recursive=True)
    assert len(venvs) == 1, venvs
    venv = pathlib.Path(venvs[0]).parent
    check_installed(str(venv / "bin" / "python"), venv / "lib", environment, tmp_path)
    # Typed: py.typed went with it.
    installed = glob.glob(str(venv / "lib" / "python3*" / "site-packages" / "quolvert"))
    assert len(installed) == 1 and os.path.isfile(os.path.join(installed[0], "py.typed"))


def test_the_debian_package(tmp_path):
    folder = os.environ.get("QUOLVERT_PACKAGES")
    debs = glob.glob(os.path.join(folder, "python3-quolvert_*_all.deb")) if folder else []
    if not debs:
        pytest.skip("no python3-quolvert package: QUOLVERT_PACKAGES names no folder that holds one")
    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", debs[0], str(root)], check=True)
    dist = root / "usr" / "lib" / "python3" / "dist-packages"
    environment = dict(os.environ, PYTHONPATH=str(dist))
    check_installed("/usr/bin/python3", dist, environment, tmp_path)
