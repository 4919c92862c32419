#!/usr/bin/env bash
# tools/check-docs on a small document: every kind of stale name it holds is
# reported by line, and the names that exist pass.
#   check_docs_test.sh <repo>
set -u
repo=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orrinvale-docs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_docs_test: $1" >&2; exit 1; }

cat >"$scratch/fresh.md" <<'DOC'
`PluginAPIBase::ServiceTimer` in framework/plugin_api_base.cpp, `IParam::Store`, `--control-fd`,
`"Kvb3"`, `build/release/bench/sound_engines_bench`, `window.chrome.webview.postMessage`, param_store.js.
```
 HostEvents::ParamValue -> paramRingToView -> SPVFD
```
DOC
"$repo/tools/check-docs" "$scratch/fresh.md" >/dev/null 2>"$scratch/fresh.err" ||
  fail "names that exist were refused: $(cat "$scratch/fresh.err")"

# Names made here, so that this script's own text does not hold them.
gone=Gone$$
member=Memory
cat >"$scratch/stale.md" <<DOC
\`PluginAPIBase::ServiceTimer$gone\` renamed
\`ChordEngine::LoadFrom$member\` is another class's
synth/file_$gone.cpp moved
\`--option-$gone\` dropped
\`build/release/bench/bench_$gone\` never built
helper_$gone.js deleted
\`\`\`
 HostEvents::ParamValue$gone in a diagram
 paramRing$gone in a diagram
\`\`\`
\`left open
DOC
"$repo/tools/check-docs" "$scratch/stale.md" >/dev/null 2>"$scratch/stale.err" && fail "a stale document passed"
for line in 1 2 3 4 5 6 8 9 11; do
  grep -q "stale.md:$line:" "$scratch/stale.err" || fail "line $line was not reported: $(cat "$scratch/stale.err")"
done
echo "check_docs_test: stale names are reported, existing ones pass"
