// The program the workers run: the scanner's module and the worker's code, as one function
// (scanner.js), whose text each worker starts from, since a page opened from disk may not start
// a worker from a file. Each listing, each table of records and each comparison is a worker of
// its own.

/* global scannerWorker */ // scanner.js

export const workerAddress = URL.createObjectURL(
  new Blob([`(${scannerWorker})()`], { type: 'text/javascript' }),
);
