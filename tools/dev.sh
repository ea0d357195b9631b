#!/bin/sh
# Sets up, builds and runs the project on Debian 12.
#   sh tools/dev.sh run    build, make the sample system database if missing, start the program
#   sh tools/dev.sh test   build and run every test, warnings as errors, then again
#                          under AddressSanitizer and UndefinedBehaviorSanitizer
set -eu

cd "$(dirname "$0")/.."
top=$(pwd)
build="$top/build"

packages="cmake g++ make pkg-config qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev libsqlite3-dev sqlite3
libicu-dev libbenchmark-dev fonts-ipafont-gothic qt6-translations-l10n mdbtools-dev mdbtools
clang-format"

install_packages() {
    missing=""
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing:$missing" >&2
        echo "Install them as root (apt-get install$missing) or run this script as root." >&2
        exit 1
    fi
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
}

# build_all FOLDER [CMAKE OPTIONS...]
build_all() {
    folder=$1
    shift
    cmake -S "$top" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$folder" -j "$(nproc)"
}

case "${1:-}" in
run)
    install_packages
    build_all "$build"
    # The program finds its database in Data/ below its own folder when no
    # setting points elsewhere.
    mkdir -p "$build/bin/Data"
    if [ ! -f "$build/bin/Data/WQSD13.mdb" ]; then
        "$build/bin/wqs-sampledb" "$build/bin/Data/WQSD13.mdb"
    fi
    exec "$build/bin/WQS_VU130"
    ;;
test)
    install_packages
    build_all "$build" -DWQS_WERROR=ON
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
    # Leaks are not looked for: Qt and fontconfig keep caches until exit.
    build_all "$top/build-sanitize" -DWQS_WERROR=ON -DWQS_SANITIZE=ON
    cd "$top/build-sanitize"
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
        ctest --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: sh tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
