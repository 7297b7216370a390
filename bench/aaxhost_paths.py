"""The options the benchmarks that run aaxhost share: the tool, the bundle and the folder for
their temporary files."""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def add_tool_arguments(parser):
    parser.add_argument("--aaxhost", default=os.path.join(ROOT, "build/release/standin/aaxhost/tool/aaxhost"))
    parser.add_argument("--bundle", default=os.path.join(ROOT, "build/release/bundles/Vellicor.aaxplugin"))
    parser.add_argument("--dir", default=None, help="where the temporary folder goes (default: the system's)")


def check_tool_paths(args):
    for path in (args.aaxhost, args.bundle):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build the release tree first")
