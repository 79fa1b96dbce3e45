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
