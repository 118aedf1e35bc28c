// The worker that lists, from worker.js beside the page. The single file
// quolvert.html carries the worker's source inlined instead, in a module
// of its own that takes this one's place.

export function startWorker() {
  return new Worker("worker.js", { type: "module" });
}
