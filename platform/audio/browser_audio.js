// Browsers start a page's sound suspended until the player's first gesture. SDL makes the
// Web Audio context when the game opens its sound device and hands it to
// autoResumeAudioContext (a helper newer Emscriptens have; 3.1.6 has not, so here it is):
// the first touch, click or key wakes the context. touchend rather than touchstart, since
// only a finished tap counts as a gesture on phones. Until then the game plays on mute,
// exactly as it does without a sound device.
function autoResumeAudioContext(context) {
  if (!context || typeof document === "undefined") return;
  var events = ["touchend", "pointerup", "mouseup", "click", "keydown"];
  function wake() {
    if (context.state === "running" || context.state === "closed") {
      events.forEach(function (e) {
        document.removeEventListener(e, wake, true);
      });
      return;
    }
    if (context.resume) context.resume().then(wake, function () {});
  }
  events.forEach(function (e) {
    document.addEventListener(e, wake, true);
  });
}

// SDL's Web Audio callback pulls the mixer through dynCall, which this Emscripten leaves out
// unless asked for by a name that CMake's command lines cannot carry ("$dynCall").
function dynCall(signature, pointer, args) {
  return wasmTable.get(pointer).apply(null, args || []);
}

// The game pauses its sound device while the tab is hidden. SDL then feeds silence to a
// context that keeps running (and keeps calling the mixer), so the context itself is
// suspended as well, and resumed when the game comes back: but only one that this pause
// suspended, since a context still waiting for the first gesture cannot be woken without it.
var skarmAudioSuspendedByPause = false;
function skarmPauseAudioContext(paused) {
  var sdl = Module["SDL2"];
  var context = sdl && sdl.audioContext;
  if (!context || !context.suspend) return;
  if (paused && context.state === "running") {
    skarmAudioSuspendedByPause = true;
    context.suspend().catch(function () {});
  } else if (!paused && skarmAudioSuspendedByPause) {
    skarmAudioSuspendedByPause = false;
    context.resume().catch(function () {});
  }
}
