// The device store's folder (SDL's data folder, under /libsdl) is kept in the browser's
// IndexedDB. Before the game starts, the folder is filled from what IndexedDB kept; the game
// waits for it, since a store opened before would start as a new device.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/libsdl");
  FS.mount(IDBFS, {}, "/libsdl");
  addRunDependency("skarm-store");
  FS.syncfs(true, function (err) {
    if (err) {
      Module["skarmStoreError"] = String((err && (err.message || err.name)) || err);
      console.error("skarm: the device store could not be read from IndexedDB: " + Module["skarmStoreError"]);
    }
    removeRunDependency("skarm-store");
  });
});

// The write-through (memory to IndexedDB) with one outcome that always comes: Emscripten's
// own loses every IndexedDB error (its handlers read the error from the wrong object, so a
// failed write counts as written) and never answers at all when the transaction is aborted
// (a full quota aborts it at commit). Here the transaction alone decides: complete is kept,
// abort (whatever made it) is not, with the browser's reason. Reading IndexedDB into memory
// at start-up stays Emscripten's.
Module["preRun"].push(function () {
  var reconcile = IDBFS.reconcile;
  IDBFS.reconcile = function (src, dst, callback) {
    if (dst.type !== "remote") return reconcile(src, dst, callback);
    var create = Object.keys(src.entries).filter(function (key) {
      var there = dst.entries[key];
      return !there || src.entries[key]["timestamp"].getTime() != there["timestamp"].getTime();
    });
    var remove = Object.keys(dst.entries).filter(function (key) {
      return !src.entries[key];
    });
    if (!create.length && !remove.length) return callback(null);
    var answered = false;
    function answer(err) {
      if (answered) return;
      answered = true;
      callback(err);
    }
    var transaction;
    try {
      transaction = dst.db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
    } catch (e) {
      return answer(e);
    }
    var cause = null;
    function giveUp(err) {
      cause = cause || err;
      try {
        transaction.abort();
      } catch (e) {
        /* already ending: its own event answers */
      }
    }
    transaction.oncomplete = function () {
      answer(null);
    };
    transaction.onabort = function () {
      answer(cause || transaction.error || new Error("the IndexedDB transaction was aborted"));
    };
    var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    // Folders before the files in them; files removed before their folders.
    create.sort().forEach(function (path) {
      IDBFS.loadLocalEntry(path, function (err, entry) {
        if (err) return giveUp(err);
        try {
          store.put(entry, path);
        } catch (e) {
          giveUp(e);
        }
      });
    });
    remove
      .sort()
      .reverse()
      .forEach(function (path) {
        try {
          store["delete"](path);
        } catch (e) {
          giveUp(e);
        }
      });
  };
});
