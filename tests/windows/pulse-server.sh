# Sourced by bash: a private PulseAudio server with a null sink "null", as the
# Linux tests start one, reached through its own runtime folder. Anonymous
# access: a root run has no cookie to share with the clients.
#   StartPulseServer DIR   exports PULSE_SERVER and the rest for this shell and
#                          its children, sets PULSE_PID; false (the daemon's
#                          words in DIR/start.log) when it does not start
#   StopPulseServer PID    ends it and waits for that

StartPulseServer() {
  local Dir=$1
  mkdir -p -m 700 "$Dir/runtime"
  printf 'autospawn = no\n' >"$Dir/client.conf"
  export XDG_RUNTIME_DIR=$Dir/runtime PULSE_RUNTIME_PATH=$Dir/runtime/pulse
  export PULSE_SERVER=unix:$Dir/runtime/pulse/native PULSE_CLIENTCONFIG=$Dir/client.conf
  PULSE_PID=
  HOME=$Dir/runtime pulseaudio -D --system=false --exit-idle-time=-1 --disallow-exit -n \
    "--load=module-null-sink sink_name=null rate=8000 channels=1" \
    "--load=module-native-protocol-unix auth-anonymous=1" --load=module-always-sink >"$Dir/start.log" 2>&1 ||
    return 1
  PULSE_PID=$(cat "$PULSE_RUNTIME_PATH/pid" 2>/dev/null) || return 1
}

StopPulseServer() {
  local Pid=$1
  [ -n "$Pid" ] && kill "$Pid" 2>/dev/null || return 0
  for _ in $(seq 50); do # gone, or ended and not yet reaped
    case $(ps -o stat= -p "$Pid" 2>/dev/null) in "" | Z*) return 0 ;; esac
    sleep 0.1
  done
}
