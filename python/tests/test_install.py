"""The package as users install it: from pip into a fresh venv, and from
the Debian package python3-quolvert where QUOLVERT_PACKAGES names the
folder that holds it (packaging/check-packages does). Each is imported from
where it was installed and run."""

import glob
import os
import shutil
import subprocess
import sys

import pytest

from conftest import EXAMPLES, HAS_ANALYSIS, LIBRARY, PACKAGE

BLINKER = str(EXAMPLES / "blinker.bin")
WHEELS = "/usr/share/python-wheels"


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


def test_pip_into_a_fresh_venv(tmp_path):
    # pip builds in the folder it is given: a copy keeps the tree clean.
    source = tmp_path / "source"
    shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns(
        "__pycache__", "build", "*.egg-info", "tests"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    # Offline, pip builds with what the venv holds: setuptools, and wheel
    # from Debian's python3-wheel-whl.
    pip = [python, "-m", "pip", "install", "--quiet", "--no-index", "--no-cache-dir"]
    for arguments in (["--find-links", WHEELS, "wheel"], ["--no-build-isolation", str(source)]):
        result = subprocess.run(pip + arguments, env=environment, cwd=tmp_path,
                                capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr
    check_installed(python, venv / "lib", environment, tmp_path)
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
