#!/bin/bash
# Checks what the build packed with tools nobody here wrote: every stream
# decodes with the brotli command-line tool to its file, each script hash
# equals openssl's SHA-256 (Base64) of the file with CR LF turned into LF, and
# the default window icon has the pixels ImageMagick reads from icon.ico's
# first image. Prints the packed sizes as it goes.
#
# Usage: check_packed.sh ASSET_DUMP PAGE_DIR FIXTURE_DIR ICON_ICO
set -euo pipefail
dump=$1 page_dir=$2 fixture_dir=$3 ico=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

check_streams() {
    local table=$1 root=$2 key
    while IFS= read -r key; do
        "$dump" "$table" stream "$key" >"$tmp/stream.br"
        if ! brotli -d -c "$tmp/stream.br" >"$tmp/decoded" 2>/dev/null; then
            fail "$table $key: brotli cannot decode the stream"
        elif ! cmp -s "$tmp/decoded" "$root$key"; then
            fail "$table $key: decodes to something other than the file"
        fi
        echo "$table $key: $(stat -c %s "$tmp/stream.br") compressed, $(stat -c %s "$root$key") decoded"
    done < <("$dump" "$table" keys)
}

expected_hash() {
    # -0777 reads the whole file, so only CR directly before LF goes.
    echo "'sha256-$(perl -0777 -pe 's/\r\n/\n/g' "$1" | openssl dgst -sha256 -binary | base64 -w0)'"
}

check_hashes() {
    local table=$1
    shift
    mapfile -t actual < <("$dump" "$table" hashes)
    [ "${#actual[@]}" -eq "$#" ] || fail "$table: ${#actual[@]} hashes, $# expected"
    local i=0 file
    for file in "$@"; do
        [ "${actual[$i]:-}" = "$(expected_hash "$file")" ] ||
            fail "$table: hash of $file is ${actual[$i]:-none}, openssl says $(expected_hash "$file")"
        i=$((i + 1))
    done
}

check_streams program "$page_dir"
check_streams fixture "$fixture_dir"
check_hashes program "$page_dir/main.js"
check_hashes fixture "$fixture_dir/script_lf.js" "$fixture_dir/script_crlf.js" "$fixture_dir/lone_cr.js"

"$dump" icon >"$tmp/icon.rgba"
convert "ico:${ico}[0]" -depth 8 "rgba:$tmp/magick.rgba"
[ "$(stat -c %s "$tmp/icon.rgba")" -eq 1024 ] || fail "default window icon is not 1024 bytes"
cmp -s "$tmp/icon.rgba" "$tmp/magick.rgba" || fail "default window icon differs from icon.ico's first image"

[ "$failures" -eq 0 ] || exit 1
echo "all packed data checks passed"
