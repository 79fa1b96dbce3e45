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
