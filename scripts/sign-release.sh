#!/usr/bin/env bash
# Signs a release for the browser's update check with the minisign tool.
# Writes the version file setting.inf ("[Update]", "Version=N") beside the
# package and signs both; each signature's trusted comment names the
# product, the version and the file, in the one form the browser accepts:
#   tarnel update version=N file=setting.inf
#   tarnel update version=N file=TarnelUpdate.exe
# Publish the four files together under the update address (…/update/).
# Usage: sign-release.sh SECRET_KEY VERSION FOLDER
#   SECRET_KEY  the release's minisign secret key file (minisign asks for its
#               password, if it has one)
#   VERSION     the release's build number, a whole number
#   FOLDER      holds TarnelUpdate.exe; receives setting.inf and the two
#               .minisig files
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 SECRET_KEY VERSION FOLDER" >&2
  exit 2
fi
key=$1 version=$2 folder=$3
if ! [[ $version =~ ^[0-9]{1,9}$ ]]; then
  echo "$0: the version must be a whole number, not '$version'" >&2
  exit 2
fi
if [ ! -f "$folder/TarnelUpdate.exe" ]; then
  echo "$0: $folder/TarnelUpdate.exe is missing" >&2
  exit 1
fi
command -v minisign >/dev/null || { echo "$0: the minisign tool is missing" >&2; exit 1; }

printf '[Update]\nVersion=%s\n' "$version" > "$folder/setting.inf.tmp"
mv -f "$folder/setting.inf.tmp" "$folder/setting.inf"
for file in setting.inf TarnelUpdate.exe; do
  rm -f "$folder/$file.minisig"
  minisign -S -s "$key" -m "$folder/$file" -x "$folder/$file.minisig" \
    -c "Tarnel release $version: $file" -t "tarnel update version=$version file=$file" >/dev/null
done
# The browser would refuse anything else: check the comments as it reads them.
for file in setting.inf TarnelUpdate.exe; do
  want="trusted comment: tarnel update version=$version file=$file"
  [ "$(sed -n 3p "$folder/$file.minisig")" = "$want" ] ||
    { echo "$0: $file.minisig lacks '$want'" >&2; exit 1; }
done
echo "signed release $version in $folder"
