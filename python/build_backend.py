"""The build backend that `pip install .` calls (PEP 517).

It builds the `vantrel` module with the project's own CMake build, configured
for the Python that runs pip (a virtual environment's, pyenv's or Debian's),
and packs it into a wheel beside its type stubs. It needs nothing but the
standard library, so a clone installs offline with
`python3 -m pip install --no-build-isolation .`; CMake, a C++20 compiler,
pybind11 and the libraries the core links come from the system
(scripts/install-deps.sh installs them on Debian).

Environment: CMAKE_ARGS adds arguments to the configure step (for example
-DCMAKE_CXX_COMPILER_LAUNCHER=ccache), CMAKE_BUILD_PARALLEL_LEVEL sets the
build's jobs. `--config-settings build-dir=FOLDER` keeps the CMake build in
FOLDER, so that the next install rebuilds only what changed; without it the
build happens in a temporary folder.
"""

import base64
import csv
import hashlib
import io
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NAME = "vantrel"


def _project():
    try:
        import tomllib
    except ModuleNotFoundError:  # before Python 3.11: the copy pip carries
        from pip._vendor import tomli as tomllib
    with open(ROOT / "pyproject.toml", "rb") as f:
        return tomllib.load(f)["project"]


def _version():
    """The project's version, as CMakeLists.txt's project() gives it."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*Vantrel\s+VERSION\s+([0-9][0-9.]*)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(Vantrel VERSION ...)")
    return found.group(1)


def _metadata():
    project = _project()
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {_version()}",
        f"Summary: {project['description']}",
        f"License: {project['license']['text']}",
    ]
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    lines += [f"Requires-Dist: {d}" for d in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    return "\n".join(lines) + "\n"


def _tag():
    """The wheel's tag: this interpreter, its ABI and platform."""
    if sys.implementation.name != "cpython":
        raise RuntimeError(f"the vantrel module is built for CPython, not {sys.implementation.name}")
    version = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())
    return f"{version}-{version}{sys.abiflags}-{platform}"


def _run(command, **kwargs):
    print("+", shlex.join(str(part) for part in command), flush=True)
    subprocess.run(command, check=True, **kwargs)


def _build_module(build_dir):
    """Configures the project for this interpreter, builds only the module
    target and returns the module's file."""
    configure = [
        "cmake", "-S", ROOT, "-B", build_dir,
        "-DCMAKE_BUILD_TYPE=Release",
        "-DVANTREL_BUILD_GUI=OFF",
        "-DVANTREL_BUILD_TESTS=OFF",
        "-DVANTREL_BUILD_PYTHON=ON",
        f"-DPython_EXECUTABLE={sys.executable}",
    ]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    configure += shlex.split(os.environ.get("CMAKE_ARGS", ""))
    _run(configure, stdout=sys.stderr)
    cache = (Path(build_dir) / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
    if not re.search(r"^pybind11_DIR:PATH=(?!.*NOTFOUND).+$", cache, re.MULTILINE):
        raise RuntimeError("pybind11 was not found: install pybind11-dev (scripts/install-deps.sh)")
    _run(["cmake", "--build", build_dir, "--target", "vantrel_python"], stdout=sys.stderr)
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    module = Path(build_dir) / "python" / (NAME + suffix)
    if not module.is_file():
        raise RuntimeError(f"the build made no {module.name} in {module.parent}")
    return module


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return [name, f"sha256={digest}", str(len(data))]


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    tag = _tag()
    dist_info = f"{NAME}-{version}.dist-info"
    kept = (config_settings or {}).get("build-dir")
    with tempfile.TemporaryDirectory(prefix="vantrel-build-") as temporary:
        build_dir = os.path.abspath(kept) if kept else temporary
        module = _build_module(build_dir)
        files = [
            (module.name, module.read_bytes(), 0o755),
            (f"{NAME}.pyi", (ROOT / "python" / f"{NAME}.pyi").read_bytes(), 0o644),
            (f"{dist_info}/METADATA", _metadata().encode(), 0o644),
            (f"{dist_info}/LICENSE", (ROOT / "LICENSE").read_bytes(), 0o644),
            (
                f"{dist_info}/WHEEL",
                f"Wheel-Version: 1.0\nGenerator: vantrel build_backend\n"
                f"Root-Is-Purelib: false\nTag: {tag}\n".encode(),
                0o644,
            ),
        ]
    wheel_name = f"{NAME}-{version}-{tag}.whl"
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data, mode in files:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
            writer.writerow(_record_line(name, data))
        writer.writerow([f"{dist_info}/RECORD", "", ""])
        wheel.writestr(f"{dist_info}/RECORD", record.getvalue())
    return wheel_name


def _source_files():
    """The files of the source tree: git's when it is a clone, else every
    file outside the build folders."""
    try:
        listed = subprocess.run(
            ["git", "-C", ROOT, "ls-files", "-z"], check=True, capture_output=True
        ).stdout.decode().split("\0")
        return sorted(name for name in listed if name and (ROOT / name).is_file())
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, subfolders, files in os.walk(ROOT):
            subfolders[:] = [d for d in subfolders if not (d.startswith("build") or d.startswith("."))]
            names += [os.path.relpath(os.path.join(folder, f), ROOT) for f in files]
        return sorted(names)


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{_version()}"
    name = f"{base}.tar.gz"
    with tarfile.open(Path(sdist_directory) / name, "w:gz", format=tarfile.PAX_FORMAT) as tar:
        for path in _source_files():
            tar.add(ROOT / path, arcname=f"{base}/{path}", recursive=False)
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
    return name
