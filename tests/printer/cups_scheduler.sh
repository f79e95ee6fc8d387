#!/usr/bin/env bash
# A private CUPS scheduler for the printer tests. Everything lives in DIR: the
# configuration, the spool, the logs and the only socket it listens on,
# DIR/cups.sock (no network port). Its queues print through a capture backend
# that appends each job's bytes unchanged to DIR/NAME.out, and the job's
# options (as the backend is handed them) as one line to DIR/NAME.out.options:
#   capture   the default destination
#   empty     a second queue (the tests mark it out of paper)
# Clients reach it with CUPS_SERVER=DIR/cups.sock CUPS_SERVERROOT=DIR.
#
#   cups_scheduler.sh start DIR   starts it (gone by itself after an hour at most)
#   cups_scheduler.sh stop DIR    stops it
set -euo pipefail

command=${1:?usage: cups_scheduler.sh start|stop DIR}
dir=${2:?usage: cups_scheduler.sh start|stop DIR}

if [ "$command" = stop ]; then
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    rm -f "$dir/cupsd.pid"
  fi
  exit 0
fi

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
[ -x "$cupsd" ] && [ -x "$lpadmin" ] || { echo "cups_scheduler: cupsd or lpadmin missing (run scripts/setup)" >&2; exit 1; }

dir=$(cd "$dir" && pwd)
mkdir -p "$dir"/{state,cache,spool,tmp,log,bin/backend}
chmod 0755 "$dir" "$dir/bin" "$dir/bin/backend"
chmod 1777 "$dir/tmp" "$dir/spool"
for part in filter cgi-bin daemon notifier monitor driver; do
  ln -sfn "/usr/lib/cups/$part" "$dir/bin/$part"
done

# Mode 0700: the scheduler runs it as root, so it can write into DIR.
cat > "$dir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Velquarin test capture"'; exit 0; fi
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
echo "$5" >> "$out.options"
BACKEND
chmod 0700 "$dir/bin/backend/capture"

cat > "$dir/cupsd.conf" <<CONF
LogLevel warn
Listen $dir/cups.sock
Browsing Off
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

# As root the scheduler runs its helpers as lp; otherwise as whoever runs it.
if [ "$(id -u)" -eq 0 ]; then user=lp group=lp; else user=$(id -un) group=$(id -gn); fi
cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/tmp
ServerBin $dir/bin
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User $user
Group $group
CONF

rm -f "$dir/cups.sock"
timeout 3600 "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"

for _ in $(seq 100); do
  [ -S "$dir/cups.sock" ] && break
  sleep 0.1
done
[ -S "$dir/cups.sock" ] || { echo "cups_scheduler: cupsd did not start:" >&2; cat "$dir/log/cupsd.out" >&2; exit 1; }

export CUPS_SERVER="$dir/cups.sock" CUPS_SERVERROOT="$dir"
for queue in capture empty; do
  : > "$dir/$queue.out"
  "$lpadmin" -p "$queue" -E -v "capture:$dir/$queue.out" 2>/dev/null
done
"$lpadmin" -d capture
