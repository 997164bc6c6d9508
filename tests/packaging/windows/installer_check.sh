#!/bin/sh
# The 64-bit installer under Wine, in a prefix of its own, as a user with administrator rights
# uses it:
#   1. `setup.exe /S` installs plakaru.exe, plakaru-make.exe (which answers --version) and
#      uninstall.exe into Program Files, the Start menu link under the 64-bit program's own
#      name, and the uninstall entry of Apps & features with its values;
#   2. the installed program, pointed at the demo site (on a port chosen free at run time) by
#      %APPDATA%\Plakaru\plakaru.ini, which the end-to-end test writes, starts and shows the
#      catalogue and the version panel;
#   3. with the install folder read-only, a save lands in the user's pictures folder;
#   4. `uninstall.exe /S` removes the files, the folder, the link and the entry, and leaves the
#      32-bit program's link (a stand-in file under that link's name).
# Steps 2 and 3 are the Windows end-to-end test's cases, run against the installed program.
# Step 3 needs a private mount namespace (root or user namespaces).
# usage: installer_check.sh PREFIX SETUP VERSION DEMO_SITE E2E_TESTS VERSION_RECORD
set -eu
prefix=$1 setup=$2 version=$3 site=$4 e2e_tests=$5 record=$6
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
server=${PLAKARU_WINE_SERVER:-/usr/lib/wine/wineserver64}
gui_run=$source_dir/cmake/wine-gui-run.sh
with_site=$source_dir/tests/e2e/win32/with_demo_site.sh

folder="$prefix/drive_c/Program Files/Plakaru"
programs="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
link="$programs/Plakaru (64-bit).lnk"
other_link="$programs/Plakaru (32-bit).lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Plakaru'
failures=0
fail() {
    echo "installer_check.sh: FAILED: $*" >&2
    failures=$((failures + 1))
}
say() { echo "installer_check.sh: $*"; }

[ -f "$setup" ] || { echo "installer_check.sh: no installer $setup (build the plakaru_windows_packages target)" >&2; exit 1; }

# The uninstall entry's values as "name value" lines, from the 64-bit view of the registry.
entry() {
    "$gui_run" "$prefix" reg query "$key" /reg:64 2> /dev/null | tr -d '\r' |
        sed -n 's/^ *\([A-Za-z]*\) *REG_[A-Z_]* *\(.*\)$/\1 \2/p'
}

# A clean start: nothing of an earlier run.
"$gui_run" "$prefix" reg delete "$key" /reg:64 /f > /dev/null 2>&1 || true
rm -rf "$folder" "$programs"/Plakaru*.lnk

# --- 1. silent install --------------------------------------------------------------------------
say "installing with /S"
WINEPREFIX=$prefix xvfb-run -a sh -c '"$1" "$2" "$3" /S; WINEPREFIX="$2" "$4" -w' sh \
    "$source_dir/cmake/wine-run.sh" "$prefix" "$setup" "$server" || fail "the installer ended with an error"
[ -f "$folder/plakaru.exe" ] || fail "no plakaru.exe in Program Files"
[ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in Program Files"
[ -f "$folder/plakaru-make.exe" ] || fail "no plakaru-make.exe in Program Files"
made_version=$(xvfb-run -a "$source_dir/cmake/wine-run.sh" "$prefix" "$folder/plakaru-make.exe" --version 2> /dev/null |
    tr -d '\r')
[ "$made_version" = "plakaru-make $version" ] || fail "the installed plakaru-make.exe answered --version with \"$made_version\""
[ -f "$link" ] || fail "no Start menu link \"$(basename "$link")\": $(ls "$programs" 2> /dev/null)"
links=$(cd "$programs" && ls Plakaru*.lnk 2> /dev/null)
[ "$links" = "$(basename "$link")" ] || fail "Start menu links of Plakaru other than its own: $links"
values=$(entry)
for expected in "DisplayName Plakaru" "DisplayVersion $version" "Publisher Plakaru developers" \
    "UninstallString \"C:\\Program Files\\Plakaru\\uninstall.exe\"" \
    "QuietUninstallString \"C:\\Program Files\\Plakaru\\uninstall.exe\" /S" \
    "InstallLocation C:\\Program Files\\Plakaru" "DisplayIcon C:\\Program Files\\Plakaru\\plakaru.exe" \
    "NoModify 0x1" "NoRepair 0x1"; do
    printf '%s\n' "$values" | grep -qxF "$expected" || fail "uninstall entry: no \"$expected\" in:
$values"
done
printf '%s\n' "$values" | grep -q '^EstimatedSize 0x[1-9a-f]' || fail "uninstall entry: no EstimatedSize"

# --- 2. the installed program against the demo site ---------------------------------------------
say "the installed program against the demo site"
sh "$with_site" "$site" "$record" "$gui_run" "$prefix" "$e2e_tests" \
    --gtest_filter=ProgramEndToEnd.ShowsTheCatalogueAndTheVersionPanelThenEndsWhenClosed \
    "$folder/plakaru.exe" "$record" || fail "the installed program did not show the catalogue"

# --- 3. a save from the read-only install folder ------------------------------------------------
say "a save with the install folder read-only"
sh "$source_dir/tests/e2e/win32/with_read_only_folder.sh" "$folder" \
    sh "$with_site" "$site" "$record" "$gui_run" "$prefix" "$e2e_tests" \
    --gtest_filter=ProgramEndToEndReadOnly.TheSaveLandsInThePicturesFolder \
    "$folder/plakaru.exe" "$record" || fail "the save from the read-only install folder"

# --- 4. silent uninstall ------------------------------------------------------------------------
# The 32-bit program installed beside it: its link stays when the 64-bit one is uninstalled.
: > "$other_link"
say "uninstalling with /S"
WINEPREFIX=$prefix xvfb-run -a sh -c '"$1" "$2" "$3" /S; WINEPREFIX="$2" "$4" -w' sh \
    "$source_dir/cmake/wine-run.sh" "$prefix" "$folder/uninstall.exe" "$server" || fail "the uninstaller ended with an error"
[ ! -e "$folder" ] || fail "the install folder is left: $(ls -A "$folder")"
[ ! -e "$link" ] || fail "the Start menu link is left"
[ -e "$other_link" ] || fail "the 32-bit program's Start menu link went with the 64-bit program"
rm -f "$other_link"
[ -z "$(entry)" ] || fail "the uninstall entry is left"

[ "$failures" -eq 0 ] || exit 1
say "installed, ran, saved from a read-only folder and uninstalled"
