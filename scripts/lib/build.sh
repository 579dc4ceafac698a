# The build steps that the scripts share; sourced, never run. Each step prints
# what went wrong and returns non-zero, so a script goes on or stops as it likes.
#
#   zym_configure DIR [CMAKE_OPTION...]   configures DIR (RelWithDebInfo unless an
#                                         option says otherwise); log in DIR.configure.log
#   zym_configure_fuzz DIR                the fuzz targets' build: clang, libFuzzer, nothing else
#   zym_build DIR [TARGET...]             builds the targets (all without any), without
#                                         the progress lines

zym_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
zym_jobs=${ZYM_JOBS:-$(nproc)}

zym_configure() {
  local dir=$1
  shift
  mkdir -p "$(dirname "$dir")"
  cmake -S "$zym_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; echo "configuring $dir failed" >&2; return 1; }
}

zym_configure_fuzz() {
  zym_configure "$1" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZYM_BUILD_FUZZ=ON \
    -DZYM_BUILD_TESTS=OFF -DZYM_BUILD_BACKENDS=OFF -DZYM_BUILD_BENCH=OFF
}

zym_build() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" -j "$zym_jobs" "${targets[@]}" 2>&1 | grep -vE '^\[ *[0-9]+%\]'
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "building $dir failed" >&2; return 1; }
}
