#!/usr/bin/env bash
# Times the page in headless Chromium and Firefox ESR against its targets:
#
#   the site (every file the page loads)    <= 255 KB gzipped (and its raw
#                                           size, file by file);
#   pick to picture                         median <= 15 ms in each browser,
#                                           from the file input's change
#                                           event to the frame after the
#                                           picture was drawn;
#   a 200 MB dump, 50 files at once         the longest main-thread task
#                                           while they are drawn < 50 ms (a
#                                           PerformanceObserver of long
#                                           tasks: Chromium's alone), and
#                                           the 200 MB dump's pick to picture;
#   memory of the 200 MB dump               the browser's processes hold at
#                                           most 1.5 times the dump and 64 MB
#                                           more than before the pick while
#                                           it is drawn (sampled every 20 ms),
#                                           and at most 250 MB more once the
#                                           picture is shown (resident memory,
#                                           from /proc);
#   load and compile                        median <= 1 s, from the start of
#                                           navigation to the program compiled,
#                                           each load in a fresh browser
#                                           context (empty cache).
#
# The site is served by python3 -m http.server on 127.0.0.1; the browsers
# are chromium and firefox-esr on PATH (or $CHROMIUM, $FIREFOX); puppeteer-core
# is the one the web build installed for its tests. Not part of the tests:
# timings depend on the machine.
#
# Usage: bench/page.sh            (from anywhere; builds the web preset)
# Environment:
#   LOADS=n     fresh loads timed (default 20)
#   PICKS=n     picks of the sample timed (default 50)
#   LARGE=n     draws of the large dump (default 3)
#   LARGE_MB=n  its size in MB (default 200)
#   BROWSERS=.. the browsers measured (default "chromium firefox")
#   BUILD=d     use the web build in d instead of building build/web
#   SAMPLE=p    the dump to pick (default samples/sample.bin)
#
# Exit status: 0 when every target holds, 3 when one is missed, 1 on an error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

die() {
    echo "bench/page: $*" >&2
    exit 1
}

for tool in node python3 cmake; do
    command -v "$tool" >/dev/null || die "needs $tool"
done

if [ -n "${BUILD:-}" ]; then
    build=$(cd "$BUILD" && pwd)
else
    build=$root/build/web
    echo "== building the web preset ($build)"
    log=$(mktemp)
    (cd "$root" && cmake --preset web >"$log" 2>&1 && cmake --build --preset web >>"$log" 2>&1) ||
        { cat "$log" >&2; rm -f "$log"; die "web build failed"; }
    rm -f "$log"
fi
[ -f "$build/site/index.html" ] || die "no site in $build/site"
modules=$build/tests/web/npm/node_modules
[ -d "$modules/puppeteer-core" ] || die "no puppeteer-core in $modules (build the web preset with its tests)"

exec node "$root/bench/page.mjs" "$build/site" "$modules"
