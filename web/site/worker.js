// Runs the library's models off the page's main thread, so that the page
// stays responsive while a state or a whole curve is computed.
//
// Messages in:  {type: 'compute', id, model, state, extrapolate, curve: {T: [...]}}
// Messages out: {type: 'ready', version, columns}
//               {type: 'result', id, result}
//               {type: 'curve', id, points, done}   (points arrive in chunks)
//               {type: 'failed', message}
// The page ends the worker to cancel a computation.
/* global createBrineph */
importScripts('brineph.js');

const MODEL_IDS = { empirical: 0, speciation: 1 };
const CHUNK_MS = 120;  // how long points gather before they are posted
// The statuses whose pH is shown: not_converged ends on a point that is no
// solution, and what the model makes of an undefined input is no pH.
const HAS_PH = new Set(['ok', 'iteration_cap']);

let lib = null;
const queue = [];

createBrineph().then((module) => {
  lib = bind(module);
  postMessage({ type: 'ready', version: lib.version, columns: lib.columns });
  while (queue.length) run(queue.shift());
}, (error) => {
  postMessage({ type: 'failed', message: String(error && error.message || error) });
});

onmessage = (event) => {
  if (lib) run(event.data);
  else queue.push(event.data);
};

// The module's C functions as JavaScript ones.
function bind(m) {
  const text = (pointer) => (pointer ? m.UTF8ToString(pointer) : '');
  const columns = {};
  for (const [model, id] of Object.entries(MODEL_IDS)) {
    const n = m._web_column_count(id);
    columns[model] = Array.from({ length: n }, (_, i) => ({
      name: text(m._web_column_text(id, i, 0)),
      unit: text(m._web_column_text(id, i, 1)),
      meaning: text(m._web_column_text(id, i, 2)),
    }));
  }
  const most = Math.max(...Object.values(columns).map((c) => c.length));
  const out = m._malloc(8 * (3 + most));

  function compute(model, state, extrapolate) {
    const n = m._web_compute(MODEL_IDS[model], state.T_K, state.P_bar, state.mNaCl, state.mCO2,
                             extrapolate ? 1 : 0, out);
    const v = new Float64Array(m.HEAPF64.buffer, out, 3 + n);
    const status = text(m._web_status_name(v[0]));
    return {
      model,
      state,
      extrapolate,
      status,
      inRange: v[1] === 1,
      // A pH only with a status that has one: what the speciation computes
      // from a negative or non-finite input is no pH.
      pH: HAS_PH.has(status) ? v[2] : NaN,
      detail: text(m._web_last_detail()),
      values: Array.from(v.subarray(3)),
    };
  }
  return { version: text(m._web_version()), columns, compute };
}

function run(job) {
  if (job.type !== 'compute') return;
  const result = lib.compute(job.model, job.state, job.extrapolate);
  postMessage({ type: 'result', id: job.id, result });

  // The curve: the entered P and composition across the model's range of T.
  const activity = lib.columns[job.model].findIndex((c) => c.name === 'pH_activity');
  let points = [];
  let last = Date.now();
  job.curve.T.forEach((T_K, i) => {
    const r = lib.compute(job.model, { ...job.state, T_K }, false);
    const pHActivity = activity >= 0 && HAS_PH.has(r.status) ? r.values[activity] : NaN;
    points.push({ T_K, status: r.status, inRange: r.inRange, detail: r.detail, pH: r.pH, pHActivity });
    const done = i === job.curve.T.length - 1;
    if (done || Date.now() - last >= CHUNK_MS) {
      postMessage({ type: 'curve', id: job.id, points, done });
      points = [];
      last = Date.now();
    }
  });
  if (job.curve.T.length === 0) postMessage({ type: 'curve', id: job.id, points, done: true });
}
