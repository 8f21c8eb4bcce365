#!/usr/bin/env bash
# A private print spooler for tests: a cupsd of its own in a folder, listening only on a unix
# socket there, with its own configuration, spool, logs and programs folder. The machine's own
# print service and its configuration are never read or changed.
#   scripts/print-spooler.sh start DIR   starts cupsd (DIR new or empty, its parent folders open to
#                                        other users: cupsd's filters run as lp) and makes two
#                                        queues: "pdf" (the cups-pdf driver, a whole-sheet
#                                        printable area) and "laser" (a generic PostScript
#                                        printer with 12 pt margins); "pdf" is the default
#   scripts/print-spooler.sh stop DIR    stops that cupsd by its process id
# The queues' device is a small backend of DIR's own ("capture"): it writes what the queue
# prints into DIR/out as job-N.ps, with the job's copies and options beside it. Clients reach
# the spooler with CUPS_SERVER=DIR/cups.sock and CUPS_SERVERROOT=DIR (their client.conf and
# lpoptions are read from there). cupsd keeps every submitted document in DIR/spool (d*-001).
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

export CUPS_SERVER="$dir/cups.sock" CUPS_SERVERROOT="$dir"
unset PRINTER LPDEST

stop() {
    [ -f "$dir/cupsd.pid" ] || return 0
    local pid
    pid="$(cat "$dir/cupsd.pid")"
    # A stopped cupsd (SIGSTOP in a test) must be able to see the TERM.
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
}

start() {
    command -v cupsd >/dev/null || { echo "cupsd is not installed" >&2; exit 77; }
    mkdir -p "$dir"/{spool/tmp,cache,state/certs,log,out,ppd,bin/backend}
    dir="$(cd "$dir" && pwd)"
    export CUPS_SERVER="$dir/cups.sock" CUPS_SERVERROOT="$dir"
    # cupsd runs filters as lp: it must reach the folder, and the backend writes into out/.
    chmod 755 "$dir"
    chmod 1777 "$dir/out"
    for part in filter daemon cgi-bin notifier monitor driver; do
        [ -e "/usr/lib/cups/$part" ] && ln -sfn "/usr/lib/cups/$part" "$dir/bin/$part"
    done
    cat >"$dir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
# capture JOB USER TITLE COPIES OPTIONS [FILE]: what the queue prints, into the folder of the
# device URI (capture:/FOLDER).
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Private capture"'
    exit 0
fi
out="${DEVICE_URI#capture:}"
name="$out/job-$1"
printf '%s\n' "$4" >"$name.copies"
printf '%s\n' "$5" >"$name.options"
if [ -n "${6:-}" ]; then cat "$6"; else cat; fi >"$name.part" && mv "$name.part" "$name.ps"
BACKEND
    # Run as root it must be root's alone, as cupsd checks; as another user, that user's.
    chmod 700 "$dir/bin/backend/capture"

    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
Sandboxing Relaxed
CONF
    cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel debug
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
    echo "ServerName $dir/cups.sock" >"$dir/client.conf"

    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    for _ in $(seq 1 300); do
        lpstat -r >/dev/null 2>&1 && break
        kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || {
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
            exit 1
        }
        sleep 0.1
    done
    lpstat -r >/dev/null 2>&1 || { echo "cupsd did not answer" >&2; stop; exit 1; }

    # lpadmin warns that printer drivers are deprecated; its other words are worth seeing.
    lpadmin -p pdf -E -v "capture:$dir/out" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
        -o PageSize=A4 2> >(grep -v deprecated >&2)
    lpadmin -p laser -E -v "capture:$dir/out" -m drv:///sample.drv/generic.ppd \
        -o PageSize=A4 2> >(grep -v deprecated >&2)
    lpadmin -d pdf
    echo "CUPS_SERVER=$dir/cups.sock"
}

case "$cmd" in
    start) start ;;
    stop) stop ;;
    *)
        echo "usage: $0 start|stop DIR" >&2
        exit 2
        ;;
esac
