// The page's side of the game: the download bar, error notices, the flush when the page is left,
// and a small window.factory for whoever drives the page (the browser test).
(function () {
  "use strict";
  var loading = document.getElementById("loading");
  var loadingText = document.getElementById("loading-text");
  var loadingFill = document.getElementById("loading-fill");
  var notice = document.getElementById("notice");

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = text ? "block" : "none";
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
    // Emscripten reports the data download as "Downloading data... (done/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) {
        var part = Number(m[1]) / Math.max(1, Number(m[2]));
        loadingFill.style.width = Math.round(part * 100) + "%";
        loadingText.textContent = "Loading… " + Math.round(part * 100) + "%";
      }
    },
    onRuntimeInitialized: function () {
      loadingFill.style.width = "100%";
      loading.style.display = "none";
    },
    onFactoryError: function (text) {
      showNotice("The game cannot start: " + text);
    },
    onAbort: function (what) {
      showNotice("The game stopped: " + what);
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  function leave() {
    if (Module._factory_leave) Module._factory_leave();
  }
  window.addEventListener("pagehide", leave);
  window.addEventListener("beforeunload", leave);

  window.factory = {
    ready: function () { return !!(Module._factory_status && Module.calledRun); },
    status: function () { return JSON.parse(Module.UTF8ToString(Module._factory_status())); },
    dumpWorld: function () { return JSON.parse(Module.UTF8ToString(Module._factory_dump_world())); },
  };
})();
