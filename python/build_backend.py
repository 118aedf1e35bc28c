"""The build backend that pip runs for this package (PEP 517 and 660): the
wheel, the sdist and the editable wheel, made with the standard library
alone, so that a fresh venv installs the package with no network and no
setuptools or wheel. It writes only into the folders that pip gives it.

The metadata is pyproject.toml's [project] table; the version is the one
that the quolvert tree's CMakeLists.txt sets, or an sdist's PKG-INFO.
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import pathlib
import re
import tarfile
import zipfile
from typing import Any, Iterator, Optional

try:
    import tomllib
except ModuleNotFoundError:  # Python before 3.11; pyproject.toml asks for it
    import tomli as tomllib  # type: ignore[no-redef]

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = "quolvert"
# A fixed time for every member, so that the same tree makes the same files.
EPOCH = (1980, 1, 1, 0, 0, 0)


def _project() -> dict[str, Any]:
    with open(HERE / "pyproject.toml", "rb") as file:
        project: dict[str, Any] = tomllib.load(file)["project"]
    known = {"name", "description", "readme", "license", "requires-python",
             "classifiers", "dynamic"}
    unknown = sorted(set(project) - known)
    if unknown:
        raise ValueError(f"build_backend.py does not write [project] {', '.join(unknown)}")
    project["version"] = _version()
    return project


def _version() -> str:
    info = HERE / "PKG-INFO"
    if info.exists():
        found = re.search(r"^Version: (\S+)$", info.read_text(encoding="utf-8"), re.M)
    else:
        tree = HERE.parent / "CMakeLists.txt"
        text = tree.read_text(encoding="utf-8") if tree.exists() else ""
        found = re.search(r"^project\(quolvert VERSION ([0-9.]+)", text, re.M)
    if not found:
        raise ValueError(f"no version: {HERE} is neither in the quolvert tree nor an sdist")
    return found.group(1)


def _metadata(project: dict[str, Any]) -> str:
    """The core metadata, PKG-INFO and METADATA alike."""
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}",
             f"Version: {project['version']}", f"Summary: {project['description']}",
             f"License: {project['license']['text']}"]
    lines += [f"Classifier: {classifier}" for classifier in project["classifiers"]]
    lines += [f"Requires-Python: {project['requires-python']}",
              "Description-Content-Type: text/markdown"]
    readme = (HERE / project["readme"]).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


def _package_files() -> Iterator[pathlib.Path]:
    """The package's modules and py.typed, from the top of the project."""
    for path in sorted((HERE / PACKAGE).iterdir()):
        if path.is_file() and (path.suffix == ".py" or path.name == "py.typed"):
            yield path.relative_to(HERE)


def _distribution(project: dict[str, Any]) -> str:
    return f"{project['name']}-{project['version']}"


class _Wheel:
    """A wheel being written: its members and their RECORD lines."""

    def __init__(self, folder: str, project: dict[str, Any]) -> None:
        self.name = f"{_distribution(project)}-py3-none-any.whl"
        self.info = f"{_distribution(project)}.dist-info"
        self._zip = zipfile.ZipFile(os.path.join(folder, self.name), "w",
                                    compression=zipfile.ZIP_DEFLATED)
        self._record: list[str] = []

    def add(self, name: str, data: bytes) -> None:
        member = zipfile.ZipInfo(name, EPOCH)
        member.external_attr = 0o644 << 16
        member.compress_type = zipfile.ZIP_DEFLATED
        self._zip.writestr(member, data)
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
        self._record.append(f"{name},sha256={digest.decode()},{len(data)}")

    def close(self, project: dict[str, Any]) -> str:
        self.add(f"{self.info}/METADATA", _metadata(project).encode())
        self.add(f"{self.info}/WHEEL", b"Wheel-Version: 1.0\nGenerator: quolvert build_backend"
                 b"\nRoot-Is-Purelib: true\nTag: py3-none-any\n")
        record = f"{self.info}/RECORD"
        self._record.append(f"{record},,")
        member = zipfile.ZipInfo(record, EPOCH)
        member.external_attr = 0o644 << 16
        self._zip.writestr(member, "\n".join(self._record) + "\n")
        self._zip.close()
        return self.name


def build_wheel(wheel_directory: str, config_settings: Optional[dict[str, Any]] = None,
                metadata_directory: Optional[str] = None) -> str:
    project = _project()
    wheel = _Wheel(wheel_directory, project)
    for path in _package_files():
        wheel.add(path.as_posix(), (HERE / path).read_bytes())
    return wheel.close(project)


def build_editable(wheel_directory: str, config_settings: Optional[dict[str, Any]] = None,
                   metadata_directory: Optional[str] = None) -> str:
    """A wheel whose .pth file puts this folder on sys.path."""
    project = _project()
    wheel = _Wheel(wheel_directory, project)
    wheel.add(f"{PACKAGE}.pth", f"{HERE}\n".encode())
    return wheel.close(project)


def build_sdist(sdist_directory: str, config_settings: Optional[dict[str, Any]] = None) -> str:
    project = _project()
    top = _distribution(project)
    name = f"{top}.tar.gz"
    members = [(path.as_posix(), (HERE / path).read_bytes()) for path in (
        pathlib.Path("pyproject.toml"), pathlib.Path("build_backend.py"),
        pathlib.Path(project["readme"]), *_package_files())]
    members.insert(0, ("PKG-INFO", _metadata(project).encode()))
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz",
                      format=tarfile.PAX_FORMAT) as archive:
        for member_name, data in members:
            member = tarfile.TarInfo(f"{top}/{member_name}")
            member.size, member.mode, member.mtime = len(data), 0o644, 315532800
            archive.addfile(member, io.BytesIO(data))
    return name
