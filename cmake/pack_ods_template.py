#!/usr/bin/env python3
"""Packs resources/ods-template into the spreadsheet template package and
writes it as a C++ byte array. The bytes depend only on the files: fixed
dates, attributes and order, so every build embeds the same package."""
import io
import os
import sys
import zipfile

# The mimetype comes first and stored, so that the package is recognised by
# its first bytes; folders appear as entries of their own.
ENTRIES = [
    ("mimetype", zipfile.ZIP_STORED),
    ("Configurations2/accelerator/current.xml", zipfile.ZIP_DEFLATED),
    ("Configurations2/floater/", None),
    ("Configurations2/images/Bitmaps/", None),
    ("Configurations2/menubar/", None),
    ("Configurations2/popupmenu/", None),
    ("Configurations2/progressbar/", None),
    ("Configurations2/statusbar/", None),
    ("Configurations2/toolbar/", None),
    ("META-INF/manifest.xml", zipfile.ZIP_DEFLATED),
    ("meta.xml", zipfile.ZIP_STORED),
    ("Pictures/", None),
    ("settings.xml", zipfile.ZIP_DEFLATED),
    ("styles.xml", zipfile.ZIP_DEFLATED),
    ("Thumbnails/thumbnail.png", zipfile.ZIP_DEFLATED),
]


def pack(source):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, method in ENTRIES:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.create_system = 0
            if method is None:
                info.compress_type = zipfile.ZIP_STORED
                info.external_attr = 0x10
                archive.writestr(info, b"")
                continue
            info.compress_type = method
            info.external_attr = 0
            with open(os.path.join(source, name), "rb") as f:
                archive.writestr(info, f.read())
    return buffer.getvalue()


def main():
    source, target = sys.argv[1], sys.argv[2]
    data = pack(source)
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
    text = ("// Generated from resources/ods-template; do not edit.\n"
            "#include \"export/OdsTemplate.h\"\n\n"
            "namespace km {\n\n"
            "namespace {\n"
            "const unsigned char kBytes[] = {\n" + "\n".join(lines) + "\n};\n"
            "}  // namespace\n\n"
            "std::string_view OdsTemplateBytes() {\n"
            "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n"
            "}\n\n"
            "}  // namespace km\n")
    with open(target, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
