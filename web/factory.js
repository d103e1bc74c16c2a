// SPDX-License-Identifier: GPL-3.0-or-later
// createModcalc(), appended to modcalc.js outside emscripten's factory: the factory
// (createModcalcRuntime, built with -sMODULARIZE) resolves with the runtime's Module, and
// createModcalc() with the checked interface that web/module.js left on it, nothing else.
var createModcalc = (function (runtime) {
  return function (options) {
    return runtime(options).then(function (module) {
      return module['checkedInterface'];
    });
  };
})(createModcalcRuntime);
if (typeof exports === 'object' && typeof module === 'object')
  module.exports = createModcalc;
