# What the scripts share. Source it from bash; it leaves the working directory alone.

project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages GROUP: installs what is missing of that group of packages.txt and of the groups above it.
install_packages() {
    local package missing=() as_root=()
    for package in $(awk -v last="[$1]" '/^\[/ { if (found) exit; found = $0 == last; next } !/^#/' \
        "$project/scripts/packages.txt"); do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0

    echo "Installing ${missing[*]}" >&2
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]: builds those targets, or all, in build/PRESET. CMAKE_BUILD_PARALLEL_LEVEL limits the jobs.
# One build at a time in a folder: scripts/run and scripts/test started together in one clone would otherwise both
# configure it, and the second finds it half made. The other waits, and says so.
build() {
    local preset=$1
    shift
    (
        cd "$project"
        mkdir -p build
        exec {lock}>"build/.$preset.lock"
        if ! flock -n "$lock"; then
            echo "Waiting for the other build in build/$preset to finish"
            flock "$lock"
        fi
        [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING
        cmake --build --preset "$preset" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${1:+--target "$@"}
    ) >&2
}
