#!/usr/bin/env bash
# Fails when a folder includes a folder below it in the README's layout table (the folders are the
# architecture: a lower folder never reaches up into one built on it).
set -euo pipefail
cd "$(dirname "$0")/.."
order=(markup platform focus store update device link jobs keys lighting sim ctl app ui toolkit)
status=0
for ((i = 0; i < ${#order[@]}; ++i)); do
  folder=${order[i]}
  [ -d "$folder" ] || continue
  for ((j = i + 1; j < ${#order[@]}; ++j)); do
    if grep -rn --include='*.h' --include='*.cpp' "#include \"${order[j]}/" "$folder"; then
      echo "check-includes: $folder/ must not include ${order[j]}/ (it comes later in the layout table)" >&2
      status=1
    fi
  done
done
# Pages and dialogs see their window through ui/IPageHost.h: the window is the only one that knows
# every page, and a page builds and reads without it.
if grep -rn --include='*.h' --include='*.cpp' '#include "ui/KeyboardDlg.h"' ui/pages ui/dialogs; then
  echo "check-includes: ui/pages/ and ui/dialogs/ must not include ui/KeyboardDlg.h (ask through ui/IPageHost.h)" >&2
  status=1
fi
exit $status
