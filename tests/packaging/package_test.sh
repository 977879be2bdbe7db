#!/usr/bin/env bash
# The installed program, as a user or an IT department meets it.
#
#   package_test.sh staged BUILD SOURCE
#       installs into a staging prefix, moves the staged tree elsewhere and,
#       with the build and source trees hidden (a private mount namespace where
#       the machine allows one), runs kmt3-cli's operations and the first and
#       second start of kmt3 with a fresh HOME.
#   package_test.sh deb BUILD SOURCE
#       builds the Debian package once, lists it, has lintian,
#       desktop-file-validate and appstreamcli judge it, unpacks it into a
#       scratch root and runs the unpacked kmt3-cli.
set -euo pipefail

mode=$1
if [[ $mode == staged-inside ]]; then
    # staged-inside TREE SOURCE SCRATCH: the second half of "staged".
    tree=$2 source=$3 scratch=$4
else
    build=$(cd "$2" && pwd)
    source=$(cd "$3" && pwd)
    scratch=$(mktemp -d /tmp/kmt3-package-test.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
fi

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Runs "$@" and fails unless it exits with one of the codes in $codes; prints
# what it printed. (No "| grep -q" here: with pipefail a writer cut short by
# grep would fail the pipe.)
expect() {
    local codes=$1
    shift
    local rc=0
    "$@" >"$scratch/out" 2>"$scratch/err" || rc=$?
    if [[ " $codes " != *" $rc "* ]]; then
        cat "$scratch/out" "$scratch/err" >&2
        fail "$* exited $rc, expected $codes"
    fi
    cat "$scratch/out"
}

# The operations of kmt3-cli on a new working folder, with the programs of
# the tree $1.
run_operations() {
    local tree=$1 work=$scratch/work
    local cli=$tree/bin/kmt3-cli
    rm -rf "$work"
    [[ $(expect 0 "$cli" --version) =~ ^kmt3-cli\ [0-9.]+$ ]] || fail "kmt3-cli --version"
    expect 0 "$cli" --dir "$work" db create "$work/DBKMT3.mdb" >/dev/null
    expect 0 "$cli" --dir "$work" gen --branches 2 --consistent >/dev/null
    expect "0 1" "$cli" --dir "$work" check >/dev/null
    local archive
    archive=$(expect 0 "$cli" --dir "$work" export --federal | tail -n 1)
    [[ -f $archive && $archive == "$work/Outputdata/"*.zip ]] || fail "export --federal wrote no archive ($archive)"
    expect 0 "$cli" --dir "$work" print --institution 2 --vo 1 --pdf "$work/form.pdf" >/dev/null
    [[ $(pdftotext "$work/form.pdf" -) == *"Форма № КМТ-3 (2012)"* ]] || fail "the printed form carries no form name"
    echo "operations of $cli: ok"
}

# Hides the build and source trees from what follows in this process, when
# the machine lets this user make a mount namespace.
hidden() {
    if unshare -m true 2>/dev/null; then
        unshare -m bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' \
            hide "$build" "$source" "$@"
    elif unshare -rm true 2>/dev/null; then
        unshare -rm bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' \
            hide "$build" "$source" "$@"
    else
        echo "note: no mount namespace here; the build tree stays visible" >&2
        "$@"
    fi
}

staged() {
    # The generator of figures is in kmt3-cli only.
    [[ $(nm -C "$build/program/kmt3-cli") == *"kmt3::datagen::generateData"* ]] || fail "kmt3-cli lacks the generator"
    [[ $(nm -C "$build/program/kmt3") != *"kmt3::datagen::"* ]] || fail "kmt3 carries the generator"
    cmake --install "$build" --prefix "$scratch/stage" >/dev/null
    mv "$scratch/stage" "$scratch/moved"
    local tree=$scratch/moved
    [[ -f $tree/share/kmt3/sql/00_schema.sql && -f $tree/share/kmt3/Report.fr3 && -f $tree/share/kmt3/help/index.html &&
        -f $tree/share/kmt3/InfoScriptGenerate.xml ]] || fail "the staged tree lacks the program's files"
    # This script too lies in the source tree that is hidden.
    cp "$0" "$scratch/package_test.sh"
    hidden bash "$scratch/package_test.sh" staged-inside "$tree" "$source" "$scratch"
}

# Inside the namespace: the staged tree's programs, nothing of the build.
staged_inside() {
    local tree=$1
    [[ ! -e $source/CMakeLists.txt ]] || echo "note: the source tree is visible" >&2
    run_operations "$tree"

    # kmt3 in an installed tree works in the user's own folder. Its first
    # start asks whom the program is for before it makes anything (the window
    # that asks is driven by the program's own tests); here the head's
    # database is made as kmt3-cli makes it, and kmt3 imports the
    # institution list into it on its first run.
    export HOME=$scratch/home QT_QPA_PLATFORM=offscreen
    unset XDG_DATA_HOME KMT3_HOME
    mkdir -p "$HOME"
    [[ $(expect 0 "$tree/bin/kmt3" --version) == *" 1."* ]] || fail "kmt3 --version"
    local folder=$HOME/.local/share/kmt3
    expect 124 timeout 3 "$tree/bin/kmt3" >/dev/null
    [[ ! -e $folder/DBKMT3.mdb ]] || fail "the first start made a database before it was asked whom for"
    expect 0 "$tree/bin/kmt3-cli" db create "$folder/DBKMT3.mdb" >/dev/null
    "$tree/bin/kmt3" >"$scratch/kmt3.out" 2>&1 &
    local pid=$! waited=0
    until [[ $("$tree/bin/kmt3-cli" db info --json 2>/dev/null) == *'"institutions":[{"id":'* ]]; do
        kill -0 "$pid" 2>/dev/null || { cat "$scratch/kmt3.out" >&2; fail "kmt3 ended on its first start"; }
        ((++waited <= 120)) || fail "the first start made no database with institutions in $folder"
        sleep 0.5
    done
    kill "$pid"
    wait "$pid" || true
    [[ -f $folder/DBKMT3.mdb ]] || fail "the database is not in $folder"
    # The second start keeps what the first left.
    expect 0 "$tree/bin/kmt3-cli" details --set "Leader_Fio=Иванова И. И." >/dev/null
    expect 124 timeout 5 "$tree/bin/kmt3"
    [[ $(expect 0 "$tree/bin/kmt3-cli" details) == *"Иванова И. И."* ]] || fail "the second start lost what was typed"
    echo "first and second start of the installed kmt3: ok"
}

deb() {
    cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null
    local package
    package=$(ls "$scratch"/package/kmt3_*_amd64.deb)
    [[ $(basename "$package") =~ ^kmt3_[0-9.]+_amd64\.deb$ ]] || fail "package name $package"
    dpkg-deb -c "$package" >"$scratch/contents"
    for f in ./usr/bin/kmt3 ./usr/bin/kmt3-cli ./usr/share/applications/kmt3.desktop \
        ./usr/share/metainfo/org.example.kmt3.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/kmt3.svg \
        ./usr/share/icons/hicolor/48x48/apps/kmt3.png ./usr/share/man/man1/kmt3.1.gz ./usr/share/man/man1/kmt3-cli.1.gz \
        ./usr/share/kmt3/sql/00_schema.sql ./usr/share/kmt3/Report.fr3 ./usr/share/kmt3/InfoScriptGenerate.xml \
        ./usr/share/kmt3/help/index.html ./usr/share/doc/kmt3/copyright ./usr/share/doc/kmt3/changelog.gz; do
        grep -q " $f\$" "$scratch/contents" || fail "the package lacks $f"
    done
    local depends
    depends=$(dpkg-deb -f "$package" Depends)
    [[ $depends == *libsqlcipher* && $depends == *libqt6widgets6* && $depends == *fonts-dejavu-core* ]] ||
        fail "dependencies: $depends"
    [[ $(dpkg-deb -f "$package" Description) == *"Программа, в которой"* ]] || fail "no Russian description"

    # lintian: no error (its warnings are explained in the README).
    if ! lintian --fail-on error --no-tag-display-limit "$package" >"$scratch/lintian" 2>&1; then
        cat "$scratch/lintian" >&2
        fail "lintian reports errors"
    fi
    cat "$scratch/lintian"
    # Built hardened as Debian builds its programs: lintian's hardening tags,
    # informational ones included, name none of its files.
    lintian --display-info --tags hardening-no-relro,hardening-no-fortify-functions,hardening-no-bindnow,hardening-no-pie \
        "$package" >"$scratch/hardening" 2>&1 || true
    if grep -q "hardening-" "$scratch/hardening"; then
        cat "$scratch/hardening" >&2
        fail "lintian finds the programs built without hardening"
    fi

    local root=$scratch/root
    dpkg -x "$package" "$root"
    desktop-file-validate "$root/usr/share/applications/kmt3.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.kmt3.metainfo.xml" >/dev/null ||
        fail "appstreamcli validate"
    [[ $(zcat "$root/usr/share/man/man1/kmt3-cli.1.gz") == *$'\n.SH ИМЯ\n'* ]] || fail "the manual page is not in Russian"
    run_operations "$root/usr"
}

case $mode in
staged) staged ;;
staged-inside) staged_inside "$tree" ;;
deb) deb ;;
*) fail "mode $mode" ;;
esac
