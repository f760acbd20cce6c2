"""Packs the Windows release archive from the built kova-check.exe.

    python3 scripts/pack_release.py --exe EXE --readme res/README.txt \
        --version 1.0.0 --out dist/kova-check-1.0.0-win64.zip

The archive holds kova-check.exe, README.txt (the version filled in, Windows
line ends) and SHA256SUMS. Its bytes depend only on those inputs and on
SOURCE_DATE_EPOCH: entries in name order, every entry dated from that
moment, no owner, permission or extra fields of the packing machine.
"""
import argparse
import hashlib
import os
import time
import zipfile

# A ZIP date cannot be earlier than 1980-01-01.
ZIP_EPOCH = 315532800


def entry_date(epoch):
    return time.gmtime(max(epoch, ZIP_EPOCH))[:6]


def release_files(exe_path, readme_path, version):
    with open(exe_path, "rb") as f:
        exe = f.read()
    with open(readme_path, encoding="ascii") as f:
        readme = f.read().replace("@VERSION@", version)
    readme = readme.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")
    files = {"kova-check.exe": exe, "README.txt": readme}
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
                   for name, data in sorted(files.items()))
    files["SHA256SUMS"] = sums.encode("ascii")
    return files


def write_archive(path, files, epoch):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=entry_date(epoch))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS attributes: none set
            info.external_attr = 0
            archive.writestr(info, files[name], compresslevel=9)
    os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    write_archive(args.out, release_files(args.exe, args.readme, args.version), epoch)


if __name__ == "__main__":
    main()
