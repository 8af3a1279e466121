#!/usr/bin/env bash
# Starts the browser as a user would, checks the window and what start-up
# leaves on disk, then closes it through the window manager (Alt+F4) and
# expects exit code 0.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

start_browser "$bin" "http://127.0.0.1:9/first" "http://127.0.0.1:9/second"

docs="$HOME/Documents/tarnel"
[ -d "$docs" ] || fail "data folder $docs was not created"
reg="$XDG_CONFIG_HOME/tarnel/registry.ini"
grep -q '^Disable Script Debugger=yes$' "$reg" || fail "script debugger switch not written"
grep -q '^TaobaoPartnerId=' "$reg" || fail "built-in settings not seeded"
# The update key is never written: the key a later release carries must
# reach this profile.
grep -q '^UpdatePublicKey=' "$reg" && fail "the update key was stored"
grep -q '^HomePage=http://127.0.0.1:9/$' "$reg" || fail "a stored setting was overwritten"

close_with_alt_f4
expect_clean_exit "on Alt+F4"
echo "PASS"
