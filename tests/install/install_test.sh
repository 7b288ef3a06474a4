#!/bin/bash
# The installed tree. `cmake --install` into a temporary DESTDIR must put exactly the programs,
# the program image of every target built, the man pages (compressed), the manual, the
# package's copyright and changelog and tunezelo's completion where users look for them; the
# installed zelo is the image every copy carries, so it is static and holds no debug
# information; the man pages and the completion know every command and option of
# tunezelo's usage text; and the installed tunezelo, with no --program, binds a copy that
# prints its document through a pipe.
#
# usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR PREFIX
set -euo pipefail

cmake=$1 build=$2 source=$3 prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

root=$work/root
if ! DESTDIR=$root "$cmake" --install "$build" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
top=$root$prefix
bin=$top/bin

# ---- The tree: these files and no others, with their modes ----------------------------------
images=
for image in linux-x86_64=build linux-aarch64=build-aarch64 linux-armhf=build-armhf; do
    [[ ${image%%=*} == linux-x86_64 || -f $source/${image#*=}/zelo ]] &&
        images+="$prefix/lib/zelo/${image%%=*}/zelo 755"$'\n'
done
# The Windows image, where it has been built, is data here: no run bit.
[[ -f $source/build-windows/zelo.exe ]] && images+="$prefix/lib/zelo/windows-x86_64/zelo.exe 644"$'\n'
expected=$(printf '%s\n' \
    "$prefix/bin/tunezelo 755" \
    "$prefix/bin/zelo 755" \
    "$prefix/share/bash-completion/completions/tunezelo 644" \
    "$prefix/share/doc/zelo/ZELO.DOC 644" \
    "$prefix/share/doc/zelo/changelog.gz 644" \
    "$prefix/share/doc/zelo/copyright 644" \
    "$prefix/share/man/man1/tunezelo.1.gz 644" \
    "$prefix/share/man/man1/zelo.1.gz 644" \
    ${images:+"${images%$'\n'}"} | sort)
actual=$(cd "$root" && find . ! -type d -printf '/%P %m\n' | sort)
[[ $actual == "$expected" ]] || fail "installed tree differs:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
cmp -s "$source/docs/ZELO.DOC" "$top/share/doc/zelo/ZELO.DOC" || fail "the installed manual differs from docs/ZELO.DOC"

# ---- The images are static and carry no debug information; tunezelo needs libc alone ---
for image in "$bin/zelo" "$top"/lib/zelo/*/zelo; do
    name=${image#"$top/"}
    if readelf -lW "$image" | grep -q 'INTERP'; then fail "$name asks for a program interpreter: it is not static"; fi
    if readelf -dW "$image" 2>/dev/null | grep -q '(NEEDED)'; then fail "$name needs shared libraries"; fi
    sections=$(readelf -SW "$image" | grep -oE ' \.(debug_[a-z_]+|symtab|strtab) ' | tr -d ' ' | tr '\n' ' ' || true)
    [[ -z $sections ]] || fail "$name carries $sections"
    size=$(stat -c %s "$image")
    # A static image holds the C library's parts that it calls: about 1.3 MB on x86-64.
    ((size <= 1500000)) || fail "$name is $size bytes, more than 1500000"
done
cmp -s "$bin/zelo" "$top/lib/zelo/linux-x86_64/zelo" || fail "bin/zelo is not the linux-x86_64 image"
needed=$(readelf -d "$bin/tunezelo" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for library in $needed; do
    case $library in
    libc.so.* | libm.so.* | ld-linux*) ;;
    *) fail "tunezelo needs $library (only libc and libm may be shared)" ;;
    esac
done

# ---- Man pages: well-formed roff that names every command and option of the usage text -----
usage=$("$bin/tunezelo" --help 2>&1)
bind_usage=$("$bin/tunezelo" help bind 2>&1)
# The commands are the first words of the lines under "Commands:"; bind's options and the
# encodings come from its own usage lines.
commands=$(sed -En '/^Commands:/,/^$/s/^  ([a-z]+)( .*)?$/\1/p' <<<"$usage" | sort -u)
bind_options=$(sed -En '1,/^$/p' <<<"$bind_usage" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
encodings=$(grep -oE -- '--encoding [a-z0-9|-]+' <<<"$bind_usage" | cut -d' ' -f2 | tr '|' '\n')
[[ -n $commands && -n $bind_options && -n $encodings ]] || fail "cannot read the usage text: $usage"

# The pages as man reads them, uncompressed.
for page in zelo tunezelo; do
    gzip -dc "$top/share/man/man1/$page.1.gz" >"$work/$page.1" || fail "$page.1.gz is no gzip file"
done
for page in zelo tunezelo; do
    file=$work/$page.1
    head -n 1 "$file" | grep -q "^\.TH ${page^^} 1 " || fail "$page.1 does not start with its .TH ${page^^} 1 header"
    if command -v groff >/dev/null; then
        warnings=$(groff -man -ww -z "$file" 2>&1)
        [[ -z $warnings ]] || fail "$page.1: $warnings"
    fi
done
if command -v groff >/dev/null; then
    # One long line per paragraph, so that no word is hyphenated across lines.
    page=$(groff -man -Tascii -P-cbu -rLL=2000n "$work/tunezelo.1" 2>/dev/null)
    for word in $commands $bind_options $encodings; do
        grep -qF -- "$word" <<<"$page" || fail "tunezelo.1 does not mention $word"
    done
    grep -qE '^NAME' <<<"$(groff -man -Tascii -P-cbu "$work/zelo.1")" ||
        fail "zelo.1 renders without a NAME section"
fi

# ---- Completion: what tunezelo's usage offers ---------------------------------------------
completes() {   # the completions for the words typed so far, the last one being completed
    bash -c 'source "$1" && shift && COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) &&
             _tunezelo && printf "%s\n" "${COMPREPLY[@]}"' _ \
        "$top/share/bash-completion/completions/tunezelo" "$@"
}
bash -c 'source "$1" && complete -p tunezelo' _ "$top/share/bash-completion/completions/tunezelo" >/dev/null ||
    fail "the completion file does not register tunezelo"
check_offers() {   # check_offers WHAT "EXPECTED WORDS" WORDS...
    local what=$1 words=$2
    shift 2
    local offered
    offered=$(completes "$@")
    for word in $words; do
        grep -qxF -- "$word" <<<"$offered" || fail "completing $what does not offer $word (offered: $offered)"
    done
}
check_offers "a command" "$commands --help --version" tunezelo ""
check_offers "bind's options" "$bind_options" tunezelo bind notes.txt --
check_offers "--encoding" "$encodings" tunezelo bind notes.txt --encoding ""
[[ $(completes tunezelo b) == bind ]] || fail "completing \"b\" does not give bind alone"

# ---- A copy bound by the installed tunezelo prints its document ----------------------------
mkdir "$work/elsewhere"
cd "$work/elsewhere"
printf 'Gr\xc3\xbc\xc3\x9fe aus dem Caf\xc3\xa9\r\n\n  second paragraph\tend\nlast line' >notes.txt
if ! "$bin/tunezelo" bind notes.txt -o NOTES --title "Notes" 2>bind.err; then
    fail "the installed tunezelo cannot bind without --program: $(cat bind.err)"
else
    # The document as the copy writes it: UTF-8, plain line ends, tabs expanded.
    expected=$(printf 'Gr\xc3\xbc\xc3\x9fe aus dem Caf\xc3\xa9\n\n  second paragraph      end\nlast line')
    if ! printed=$(./NOTES </dev/null | cat); then
        fail "the bound copy failed"
    elif [[ $printed != "$expected" ]]; then
        fail "the bound copy printed"$'\n'"$printed"$'\n'"instead of"$'\n'"$expected"
    fi
fi

((failures == 0)) || exit 1
echo "installed tree under $prefix: OK"
