#!/bin/sh
# Runs $SKARM_TIED_PROGRAM with the arguments given, tied to the process that started it: the
# kernel ends it with SIGKILL when that process goes, even when it was killed and could clean
# nothing up (a test run's time-out kills node). puppeteer starts one executable with its own
# arguments, hence the variable.
exec setpriv --pdeathsig KILL -- "${SKARM_TIED_PROGRAM:?names the program to run}" "$@"
