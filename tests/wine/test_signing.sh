#!/usr/bin/env bash
# Signing in the Windows bundles build: with KLV_SIGN_CERT naming a
# certificate (one made here, self-signed) and KLV_SIGN_PASSWORD its
# password, every .exe and .dll in the .zip folders, each installer and the
# uninstaller it installs carry a signature by that certificate; without one
# nothing is signed and the build says so in one line. Rebuilds the bundles
# of the Windows build (KLV_WINE_BIN_DIR's), and unsigned again at the end.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-},winemenubuilder.exe=d"

command -v osslsigncode > /dev/null || fail "no osslsigncode (scripts/install-deps.sh windows)"
build=$(dirname "$KLV_WINE_BIN_DIR")
packages=$KLV_WINE_PACKAGES_DIR
work=$(mktemp -d)
trap 'rm -rf "$work"; env -u KLV_SIGN_CERT cmake --build "$build" --target bundles > /dev/null 2>&1' EXIT

step "making a certificate"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=KLV-R4 Updater test signer" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null || fail "openssl could not make a certificate"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
    -passout pass:the-password || fail "openssl could not make the .pfx"

# Signed by that certificate, and the signature checks out against it.
signed()
{
    local report
    report=$(osslsigncode verify -in "$1" -CAfile "$work/cert.pem" 2>&1)
    grep -q "Signature verification: ok" <<< "$report" && grep -q "CN=KLV-R4 Updater test signer" <<< "$report"
}
# The Windows binaries of the bundles: each .zip's .exe and .dll, the installers.
binaries()
{
    rm -rf "$work/unpacked" && mkdir "$work/unpacked"
    for zip in "$packages"/*.zip; do
        (cd "$work/unpacked" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
    done
    find "$work/unpacked" -name '*.exe' -o -name '*.dll'
    ls "$packages"/*-setup.exe
}

step "the bundles without a certificate"
env -u KLV_SIGN_CERT cmake --build "$build" --target bundles > "$work/unsigned.log" 2>&1 ||
    fail "the bundles did not build: $(tail -5 "$work/unsigned.log")"
[ "$(grep -c 'Not signing' "$work/unsigned.log")" = 1 ] || fail "no one line saying nothing is signed"
count=0
for file in $(binaries); do
    count=$((count + 1))
    osslsigncode verify -in "$file" 2>&1 | grep -q "Signature verification: ok" && fail "$file is signed"
done
[ "$count" = 8 ] || fail "$count Windows binaries in the bundles, not 8 (two programs, two klvupd.exe, two bridges, two installers)"

step "the bundles with a certificate"
KLV_SIGN_CERT="$work/cert.pfx" KLV_SIGN_PASSWORD=the-password cmake --build "$build" --target bundles \
    > "$work/signed.log" 2>&1 || fail "the signed bundles did not build: $(tail -5 "$work/signed.log")"
grep -q "Signing the Windows programs" "$work/signed.log" || fail "the build did not say it signs"
grep -q the-password "$work/signed.log" && fail "the build printed the password"
for file in $(binaries); do
    signed "$file" || fail "$file is not signed: $(osslsigncode verify -in "$file" 2>&1 | tail -3)"
done

# The uninstaller, as the installer writes it.
step "the installed uninstaller"
setup=$(ls "$packages"/klv-r4-updater-[0-9]*-windows-x64-setup.exe)
timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" /S /CurrentUser || fail "the signed installer failed"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KLV-R4 Updater'
location=$(timeout "$WINE_LIMIT" wine reg query "$key" /v InstallLocation | tr -d '\r' |
    sed -n 's/.*InstallLocation *REG_SZ *//p')
folder=$(winepath -u "$location" 2> /dev/null)
[ -n "$location" ] && [ -f "$folder/Uninstall.exe" ] || fail "no installed uninstaller"
signed "$folder/Uninstall.exe" || fail "the uninstaller is not signed"
signed "$folder/KLVUpdateProgram.exe" || fail "the installed program is not signed"
timeout "$WINE_LIMIT" wine "$location\\Uninstall.exe" /S || fail "the signed uninstaller failed"
gone()
{
    [ ! -e "$folder" ]
}
wait_until 30 gone || fail "left after uninstalling: $(ls "$folder")"
echo PASS
