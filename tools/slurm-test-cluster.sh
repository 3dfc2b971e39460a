#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A one-node Slurm cluster on this machine, for testing sweeps that are run as Slurm job arrays:
# munged with a key made for it, slurmctld and slurmd with a generated slurm.conf, everything
# (key, sockets, state, spool, logs, pid files) in one temporary folder. No systemd, no files
# outside that folder; works as root in a container or a CI job.
#
#   tools/slurm-test-cluster.sh start [DIR]   start it (DIR: a new temporary folder); prints
#                                             'export SLURM_CONF=DIR/slurm.conf' on standard
#                                             output, so: eval "$(tools/slurm-test-cluster.sh start)"
#   tools/slurm-test-cluster.sh stop [DIR]    stop the daemons it started and remove DIR
#                                             (DIR: the folder of $SLURM_CONF)
#   tools/slurm-test-cluster.sh status [DIR]  sinfo of the cluster
#
# Needs Debian's slurm-wlm and munge (apt-get install slurm-wlm munge). The node is this host
# under its short host name at 127.0.0.1, with the processor count of nproc. The ports are
# 16817 (slurmctld) and 16818 (slurmd) unless TRAVEK5_SLURM_PORT sets the first of the two.
set -euo pipefail

readonly marker=travek5-slurm-test-cluster

die() {
  echo "slurm-test-cluster: $*" >&2
  exit 1
}

need() {
  command -v "$1" >/dev/null 2>&1 ||
    die "$1 is missing: apt-get install slurm-wlm munge (Debian packages)"
}

# The cluster folder of stop and status: the argument, or the folder of $SLURM_CONF.
cluster_dir() {
  local dir=${1:-}
  if [[ -z $dir ]]; then
    [[ -n ${SLURM_CONF:-} ]] || die "give the cluster folder, or set SLURM_CONF to its slurm.conf"
    dir=$(dirname -- "$SLURM_CONF")
  fi
  [[ -f $dir/$marker ]] || die "$dir is not a folder made by slurm-test-cluster.sh start"
  printf '%s\n' "$dir"
}

# Stops the daemon whose pid file is given (the process this script started, by its id).
stop_daemon() {
  local pidfile=$1 name=$2 pid
  [[ -s $pidfile ]] || return 0
  pid=$(<"$pidfile")
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  # Only a process that still is the daemon this script started (its command name).
  if [[ -r /proc/$pid/comm && $(</proc/$pid/comm) == "$name" ]]; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f -- "$pidfile"
}

start() {
  need munged
  need mungekey
  need slurmctld
  need slurmd
  need sinfo
  local dir=${1:-}
  if [[ -z $dir ]]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/travek5-slurm.XXXXXX")
  else
    mkdir -p -- "$dir"
    dir=$(cd -- "$dir" && pwd)
  fi
  [[ $dir != *[[:space:]]* ]] || die "the cluster folder must not contain blanks: $dir"
  chmod 700 "$dir"
  : >"$dir/$marker"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 700 "$dir/munge"

  # munge: a fresh key of this cluster only, and a daemon on a socket in the folder.
  mungekey --create --keyfile="$dir/munge/munge.key" --force >/dev/null 2>&1 ||
    dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/munge.key"
  munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" ||
    die "munged did not start (log: $dir/munge/munged.log)"

  local host cpus port user
  host=$(hostname -s)
  cpus=$(nproc)
  port=${TRAVEK5_SLURM_PORT:-16817}
  user=$(id -un)
  cat >"$dir/slurm.conf" <<EOF
# One-node test cluster made by tools/slurm-test-cluster.sh; everything lives in $dir.
ClusterName=travek5test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$user
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=10
MinJobAge=300
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -f "$SLURM_CONF" || die "slurmctld did not start (log: $dir/slurmctld.log)"
  slurmd -f "$SLURM_CONF" -N "$host" || die "slurmd did not start (log: $dir/slurmd.log)"

  # Ready when the node takes jobs.
  local state=""
  for _ in $(seq 1 300); do
    state=$(sinfo -h -N -o '%T' 2>/dev/null | head -n 1 || true)
    [[ $state == idle* || $state == mixed* ]] && break
    sleep 0.1
  done
  if [[ $state != idle* && $state != mixed* ]]; then
    echo "slurm-test-cluster: the node did not become idle (state '${state:-none}');" \
      "logs in $dir" >&2
    tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 2>/dev/null || true
    exit 1
  fi
  echo "slurm-test-cluster: node $host with $cpus CPUs is up; state in $dir" >&2
  printf 'export SLURM_CONF=%q\n' "$SLURM_CONF"
}

stop() {
  local dir
  dir=$(cluster_dir "${1:-}")
  stop_daemon "$dir/slurmd.pid" slurmd
  stop_daemon "$dir/slurmctld.pid" slurmctld
  stop_daemon "$dir/munge/munged.pid" munged
  rm -rf -- "$dir"
  echo "slurm-test-cluster: stopped, $dir removed" >&2
}

status() {
  local dir
  dir=$(cluster_dir "${1:-}")
  SLURM_CONF=$dir/slurm.conf sinfo
}

case ${1:-} in
  start) start "${2:-}" ;;
  stop) stop "${2:-}" ;;
  status) status "${2:-}" ;;
  *)
    echo "usage: $0 start [DIR] | stop [DIR] | status [DIR]" >&2
    exit 2
    ;;
esac
