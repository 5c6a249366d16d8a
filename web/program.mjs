// The programs the workers run: the scanner's module and the worker's code, as one function
// (scanner.js), whose text each worker starts from, since a page opened from disk may not start
// a worker from a file. Each listing and each table of records is a worker of its own. The
// judging (judging.js: the comparison of a received output, the practice set's cases) is loaded
// the first time it is asked for, by a script element, which a page opened from disk may load.

/* global scannerWorker, judgingWorker */ // scanner.js, judging.js

const workerFrom = (start) =>
  URL.createObjectURL(new Blob([`(${start})()`], { type: 'text/javascript' }));

export const workerAddress = workerFrom(scannerWorker);

let judging = null;

// Resolves to the address of the judging's worker script, once judging.js is loaded.
export function judgingAddress() {
  if (!judging) {
    judging = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'judging.js';
      script.onload = () => resolve(workerFrom(judgingWorker));
      script.onerror = () => {
        judging = null;
        reject(new Error('judging.js could not be loaded'));
      };
      document.head.append(script);
    });
  }
  return judging;
}
