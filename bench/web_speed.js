// SPDX-License-Identifier: GPL-3.0-or-later
// One press of calculate through the WebAssembly module in node, for each case of a case list
// (one press a line: "key f1 f2 f3 f4"). Prints one JSON object: key -> {real, cpu}, nanoseconds
// a press of wall-clock and of process CPU time, each the median of several timed batches after
// a warm-up.
//
//   node bench/web_speed.js bench/worst-cases.txt dist/web
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [casesFile, webDir] = process.argv.slice(2);
const batches = 7;
const batchSeconds = 0.2;

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

require(path.resolve(webDir, 'modcalc.js'))().then((modcalc) => {
  const result = {};
  for (const line of fs.readFileSync(casesFile, 'utf8').split('\n')) {
    if (line.trim() === '')
      continue;
    const [key, ...fields] = line.trim().split(/\s+/);
    const press = () => modcalc.calc(key, ...fields);
    // Enough presses a batch to fill its time, found during the warm-up.
    let presses = 1;
    for (;;) {
      const start = process.hrtime.bigint();
      for (let i = 0; i < presses; ++i)
        press();
      if (Number(process.hrtime.bigint() - start) >= batchSeconds * 1e9)
        break;
      presses *= 2;
    }
    const real = [];
    const cpu = [];
    for (let batch = 0; batch < batches; ++batch) {
      const startCpu = process.cpuUsage();
      const start = process.hrtime.bigint();
      for (let i = 0; i < presses; ++i)
        press();
      real.push(Number(process.hrtime.bigint() - start) / presses);
      const used = process.cpuUsage(startCpu);
      cpu.push((used.user + used.system) * 1e3 / presses);
    }
    result[key] = {real: median(real), cpu: median(cpu)};
  }
  console.log(JSON.stringify(result));
});
