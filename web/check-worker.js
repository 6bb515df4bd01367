// Runs the check of a file beside the page's parse: a worker with its own
// instance of the package, so that checking and parsing a large file take
// the time of the longer of the two rather than of both.
import { check } from '../js/index.js';

self.onmessage = ({ data: { id, bytes } }) => {
  try {
    const started = performance.now();
    const findings = check(bytes);
    self.postMessage({ id, findings, ms: performance.now() - started });
  } catch (error) {
    self.postMessage({ id, error: `${error.name}: ${error.message}` });
  }
};
self.postMessage({ ready: true });
