#!/usr/bin/env bash
# Asks the LibreOffice that already runs for this user to accept UNO connections, so
# that scripts can reach the cells of its Calc documents.
#
#   scripts/calc-listen.sh [PIPE-NAME]
#
# The connection is the one Tapewright attaches to: TAPEWRIGHT_CALC_CONNECTION when
# it is set (a UNO connect string such as "pipe,name=tapewright;urp;"), else the pipe
# named PIPE-NAME, else the pipe "tapewright".
#
# This command never starts an office: `soffice --accept=...` hands the request to a
# running office, but starts a new one when none runs, so it refuses unless an office
# of this user runs with the default profile.
set -euo pipefail

if [ $# -gt 1 ]; then
  echo "usage: $0 [PIPE-NAME]" >&2
  exit 64
fi

if [ $# -eq 1 ]; then
  if [[ ! "$1" =~ ^[A-Za-z0-9_.-]+$ ]]; then
    echo "calc-listen: '$1' is not a pipe name (letters, digits, '_', '.', '-')" >&2
    exit 64
  fi
  connection="pipe,name=$1;urp;"
elif [ "${TAPEWRIGHT_CALC_CONNECTION:-}" = none ]; then
  echo "calc-listen: TAPEWRIGHT_CALC_CONNECTION is 'none': the spreadsheet link is off" >&2
  exit 64
elif [ -n "${TAPEWRIGHT_CALC_CONNECTION:-}" ]; then
  connection="${TAPEWRIGHT_CALC_CONNECTION#uno:}"
  if [[ ! "$connection" =~ ^(pipe|socket),[A-Za-z0-9_.,=:-]+\;urp[A-Za-z0-9_.,=:-]*\;[A-Za-z0-9_.]*$ ]]; then
    echo "calc-listen: TAPEWRIGHT_CALC_CONNECTION is '$TAPEWRIGHT_CALC_CONNECTION', which is not a UNO connection such as 'pipe,name=tapewright;urp;'" >&2
    exit 64
  fi
else
  connection="pipe,name=tapewright;urp;"
fi

# An office of this user with the default profile: the one a plain `soffice` talks to.
# Offices started with their own profile (-env:UserInstallation=...) do not count.
office_running=no
while read -r pid; do
  [ -n "$pid" ] || continue
  if ! tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null | grep -q -- '-env:UserInstallation='; then
    office_running=yes
  fi
done < <(pgrep -u "$(id -u)" -x soffice.bin || true)

if [ "$office_running" != yes ]; then
  echo "calc-listen: no LibreOffice of yours is running. Start LibreOffice Calc and open your" >&2
  echo "spreadsheet first; this command does not start one." >&2
  exit 1
fi

soffice="${SOFFICE:-soffice}"
if ! command -v "$soffice" >/dev/null; then
  soffice=/usr/lib/libreoffice/program/soffice
fi
# One argument, passed as is: no shell ever reads the connection string.
"$soffice" "--accept=${connection}"

# A pipe shows up as a socket file once the office listens.
if [[ "$connection" =~ ^pipe,(.*,)?name=([A-Za-z0-9_.-]+) ]]; then
  socket="/tmp/OSL_PIPE_$(id -u)_${BASH_REMATCH[2]}"
  for _ in $(seq 1 50); do
    if [ -S "$socket" ]; then
      echo "LibreOffice accepts '${connection}'."
      exit 0
    fi
    sleep 0.1
  done
  echo "calc-listen: LibreOffice took the request but does not listen on '${connection}' yet" >&2
  exit 1
fi
echo "LibreOffice was asked to accept '${connection}'."
