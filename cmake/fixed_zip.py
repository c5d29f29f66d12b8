"""Zips files flat, with a fixed date and no owner or access times: the same
bytes from every build. Usage: fixed_zip.py ZIP FILE..."""
import os
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w") as z:
    for path in sys.argv[2:]:
        entry = zipfile.ZipInfo(os.path.basename(path), date_time=(2000, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        with open(path, "rb") as f:
            z.writestr(entry, f.read(), compresslevel=9)
