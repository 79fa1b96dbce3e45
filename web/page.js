// The page around the game: checks what the browser must have, shows the download, hands the
// game its command line (the server is this page's own origin) and, for tests and players,
// tells what the game does. window.skarm is the page's face to tests:
//   skarm.state      "checking" | "loading" | "running" | "failed"
//   skarm.lines      every line the game printed ("scene Menu", "log ...", "save done", ...)
//   skarm.scene      the scene last reported active; skarm.sceneTimes[name] when it first was
//                    (performance.now() milliseconds since navigation), and
//                    skarm.sceneShownTimes[name] when its first frame had been drawn
//   skarm.error      why the page failed, when it did
//   skarm.away       the game is in the background (a hidden tab): nothing runs
//   skarm.drawnFrames how many frames the game has run and drawn
//   skarm.onLine     optional function called with every printed line
// and a "skarm" DOM event on window for every line (event.detail is the line).
(function () {
  "use strict";
  var skarm = (window.skarm = {
    state: "checking",
    lines: [],
    scene: "",
    sceneTimes: {},
    sceneShownTimes: {},
    error: "",
    away: false,
    drawnFrames: 0,
    onLine: null,
  });
  var params = new URLSearchParams(location.search);

  function $(id) {
    return document.getElementById(id);
  }

  function fail(text) {
    skarm.state = "failed";
    skarm.error = text;
    $("loading").classList.add("hidden");
    $("message").classList.remove("hidden");
    $("message-text").textContent = text;
    console.error("skarm page: " + text);
  }

  function progress(fraction, text) {
    $("loading-fill").style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%";
    if (text) $("loading-text").textContent = text;
  }

  function line(text) {
    skarm.lines.push(text);
    var m = /^scene (.+)$/.exec(text);
    if (m) {
      skarm.scene = m[1];
      var name = m[1];
      if (!(name in skarm.sceneTimes)) {
        skarm.sceneTimes[name] = performance.now();
        // The line comes from inside a frame; an animation frame asked for now runs once that
        // frame, the scene's first, has been drawn.
        requestAnimationFrame(function () {
          skarm.sceneShownTimes[name] = performance.now();
        });
      }
    }
    console.log(text);
    if (typeof skarm.onLine === "function") {
      try {
        skarm.onLine(text);
      } catch (e) {
        console.error(e);
      }
    }
    window.dispatchEvent(new CustomEvent("skarm", { detail: text }));
  }

  function hasWebGL2() {
    try {
      var gl = document.createElement("canvas").getContext("webgl2");
      return !!gl;
    } catch (e) {
      return false;
    }
  }

  // Private windows of some browsers have an indexedDB that refuses every open.
  function checkIndexedDB(done) {
    var db;
    try {
      db = window.indexedDB;
    } catch (e) {
      db = null;
    }
    if (!db) return done(false);
    var request;
    try {
      request = db.open("skarm-probe");
    } catch (e) {
      return done(false);
    }
    request.onsuccess = function () {
      request.result.close();
      done(true);
    };
    request.onerror = function () {
      done(false);
    };
  }

  // The first tap takes the whole screen, where the browser lets a page (phones mostly);
  // ?fullscreen=0 keeps the page as it is (tests that look at pixels).
  function fullScreenOnFirstTap() {
    if (params.get("fullscreen") === "0") return;
    function go(e) {
      if (e.pointerType && e.pointerType !== "touch") return;
      document.removeEventListener("pointerup", go, true);
      var root = document.documentElement;
      var request = root.requestFullscreen || root.webkitRequestFullscreen;
      if (!request || document.fullscreenElement) return;
      try {
        var p = request.call(root, { navigationUI: "hide" });
        if (p && p.then) {
          p.then(function () {
            if (screen.orientation && screen.orientation.lock) screen.orientation.lock("landscape").catch(function () {});
          }).catch(function () {});
        }
      } catch (err) {
        /* not allowed here: the game plays in the page as it is */
      }
    }
    document.addEventListener("pointerup", go, true);
  }

  // Only a number may come from the address: a link must never point the game elsewhere.
  function commandLine() {
    var args = ["--server", location.origin];
    var seed = params.get("seed");
    if (seed && /^[0-9]{1,10}$/.test(seed)) args.push("--seed", seed);
    return args;
  }

  function start() {
    skarm.state = "loading";
    var canvas = $("canvas");
    // The browser's own meaning of a lost WebGL context is a blank game: say so instead.
    canvas.addEventListener("webglcontextlost", function (e) {
      e.preventDefault();
      fail("The graphics stopped (WebGL context lost). Reload the page to play again.");
    });
    var downloads = { done: 0, total: 0 };
    window.Module = {
      canvas: canvas,
      arguments: commandLine(),
      print: line,
      printErr: function (text) {
        console.warn(text);
      },
      setStatus: function (text) {
        // Emscripten says "Downloading data... (DONE/TOTAL)" while the data file comes.
        var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
        if (m) progress(0.1 + 0.8 * (Number(m[1]) / Math.max(1, Number(m[2]))), "Loading…");
      },
      monitorRunDependencies: function (left) {
        downloads.total = Math.max(downloads.total, left);
        downloads.done = downloads.total - left;
        if (downloads.total > 0) progress(0.9 + 0.1 * (downloads.done / downloads.total));
      },
      onRuntimeInitialized: function () {
        progress(1, "Starting…");
      },
      preRun: [],
      postRun: [
        function () {
          if (skarm.state === "failed") return;
          skarm.state = "running";
          $("loading").classList.add("hidden");
          canvas.focus();
        },
      ],
      onAbort: function (what) {
        fail("The game stopped: " + what + "\nReload the page to play again.");
      },
    };
    progress(0.05, "Loading…");
    var script = document.createElement("script");
    script.src = "skarm.js";
    script.async = true;
    script.onerror = function () {
      fail("The game's files could not be downloaded. Check the connection and reload the page.");
    };
    document.body.appendChild(script);
  }

  window.addEventListener("error", function (e) {
    if (skarm.state === "loading") fail("The game could not start: " + (e.message || e));
  });

  fullScreenOnFirstTap();
  if (!hasWebGL2()) {
    fail(
      "This browser cannot show the game: it has no WebGL 2.\n" +
        "Use a current Chrome, Firefox or Safari, and check that hardware acceleration is on."
    );
    return;
  }
  checkIndexedDB(function (ok) {
    if (!ok) {
      fail(
        "This browser does not let the game keep its progress (no IndexedDB; private windows often refuse it).\n" +
          "Open the game in a normal window to play."
      );
      return;
    }
    start();
  });
})();
