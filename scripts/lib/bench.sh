# Sourced by scripts/bench and scripts/bench-against from the top of the tree: this tree's
# Release build with the benchmarks (build/bench), its generated drafts, and how the window
# runs without a display of its own. VORLANE_JOBS caps the build's jobs (default: every core).
bench_jobs=${VORLANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
bench_generator=Ninja
command -v ninja >/dev/null 2>&1 || bench_generator="Unix Makefiles"
bench_data=build/bench/data
bench_gen=build/bench/tools/vorlane-gen-draft

bench_build() {
    cmake -S . -B build/bench -G "$bench_generator" -DCMAKE_BUILD_TYPE=Release -DVORLANE_BENCH=ON \
        -DVORLANE_TESTS=OFF -DVORLANE_GUI=ON >/dev/null
    cmake --build build/bench -j "$bench_jobs"
}

# The draft of 4 text tracks x N segments the CLI figures are taken on, made once; prints its path.
bench_draft() {
    local f="$bench_data/draft-4x$1.json"
    mkdir -p "$bench_data"
    [ -f "$f" ] || "$bench_gen" draft "$f" --tracks 4 --segments "$1" --content mixed \
        --full-styles --seed 11 >/dev/null
    echo "$f"
}

# A display for the window: Xvfb where it is installed, else Qt's offscreen platform.
bench_window_run=(env QT_QPA_PLATFORM=offscreen)
if command -v xvfb-run >/dev/null 2>&1; then
    bench_window_run=(xvfb-run -a -s "-screen 0 1600x1000x24")
fi
