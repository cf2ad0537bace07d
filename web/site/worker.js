// Runs the library's models off the page's main thread, so that the page
// stays responsive while a state or a whole curve is computed.
//
// Messages in:  {type: 'compute', id, model, input, extrapolate, curve: {T: [...]}}
//               input: {T, P, NaCl: {unit, value}, CO2: {unit: 'mCO2', value} or {saturated: true}},
//               each unit one of the library's input names (T_K, T_C, P_MPa, NaCl_wt_pct, ...);
//               the library converts them, and the result's state is in K, bar and mol/kg.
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

// The C interface's structs as wasm32 lays them out (brineph/brineph_c.h;
// wasm/exports.cpp checks these offsets when the module is built). A result's
// columns are at the offsets its column table gives, and it ends with the last.
const LAYOUT = {
  column: { name: 0, unit: 4, meaning: 8, offset: 12 },
  state: { size: 40, T_K: 8, P_bar: 16, mNaCl: 24, mCO2: 32 },
  options: { size: 24, extrapolate: 4 },
  result: { status: 4, inRange: 8, pH: 16, detail: 24 },
};
const COMPUTE = { empirical: '_brineph_empirical', speciation: '_brineph_speciate' };
// The library's conversions of inputs given in other units (brineph_c.h).
const CONVERT = {
  T_C: '_brineph_T_K_from_C',
  T_F: '_brineph_T_K_from_F',
  P_MPa: '_brineph_P_bar_from_MPa',
  P_psia: '_brineph_P_bar_from_psia',
  NaCl_wt_pct: '_brineph_mNaCl_from_wt_pct',
  NaCl_g_per_kg_water: '_brineph_mNaCl_from_g_per_kg_water',
  NaCl_ppm: '_brineph_mNaCl_from_ppm',
};
const OWN_UNITS = { T: 'T_K', P: 'P_bar', NaCl: 'mNaCl', CO2: 'mCO2' };

// The module's C interface as JavaScript functions.
function bind(m) {
  const text = (pointer) => (pointer ? m.UTF8ToString(pointer) : '');
  const u32 = (address) => m.HEAPU32[address >> 2];
  const columns = {};
  const offsets = {};
  const sizes = {};
  for (const [model, id] of Object.entries(MODEL_IDS)) {
    const n = m._brineph_column_count(id);
    // The page asks for no derivatives: their columns (d<quantity>_d<input>,
    // after the others) are left out, and a result is taken as far as the
    // last column before them, as the C interface takes a caller's size.
    const table = Array.from({ length: n }, (_, i) => {
      const c = m._brineph_column_at(id, i);
      return {
        name: text(u32(c + LAYOUT.column.name)),
        unit: text(u32(c + LAYOUT.column.unit)),
        meaning: text(u32(c + LAYOUT.column.meaning)),
        offset: u32(c + LAYOUT.column.offset),
      };
    }).filter((c) => !/^d.+_d(T_K|P_bar|mNaCl|mCO2)$/.test(c.name));
    columns[model] = table.map(({ name, unit, meaning }) => ({ name, unit, meaning }));
    offsets[model] = table.map((c) => c.offset);
    sizes[model] = Math.max(...offsets[model]) + 8;
  }
  const state = m._malloc(LAYOUT.state.size);
  const options = m._malloc(LAYOUT.options.size);
  const result = m._malloc(Math.max(...Object.values(sizes)));

  function compute(model, input, extrapolate) {
    m.HEAP32.fill(0, state >> 2, (state + LAYOUT.state.size) >> 2);
    m.HEAPU32[state >> 2] = LAYOUT.state.size;
    for (const name of ['T_K', 'P_bar', 'mNaCl', 'mCO2']) {
      m.HEAPF64[(state + LAYOUT.state[name]) >> 3] = input[name];
    }
    m.HEAP32.fill(0, options >> 2, (options + LAYOUT.options.size) >> 2);
    m.HEAPU32[options >> 2] = LAYOUT.options.size;
    m.HEAP32[(options + LAYOUT.options.extrapolate) >> 2] = extrapolate ? 1 : 0;
    m.HEAPU32[result >> 2] = sizes[model];
    const status = text(m._brineph_status_string(m[COMPUTE[model]](state, options, result)));
    return {
      model,
      state: input,
      extrapolate,
      status,
      inRange: m.HEAP32[(result + LAYOUT.result.inRange) >> 2] === 1,
      // A pH only with a status that has one: what the speciation computes
      // from a negative or non-finite input is no pH.
      pH: HAS_PH.has(status) ? m.HEAPF64[(result + LAYOUT.result.pH) >> 3] : NaN,
      detail: text(result + LAYOUT.result.detail),
      values: offsets[model].map((offset) => m.HEAPF64[(result + offset) >> 3]),
    };
  }
  // The state of an input in the library's units, and which loads look like
  // another unit (above 20 mol/kg).
  function stateOf(input) {
    const value = (key) => {
      const { unit, value: x } = input[key];
      if (unit === OWN_UNITS[key]) return x;
      if (!CONVERT[unit]) throw new Error(`no unit ${unit}`);
      return m[CONVERT[unit]](x);
    };
    const s = {
      T_K: value('T'),
      P_bar: value('P'),
      mNaCl: value('NaCl'),
      mCO2: input.CO2.saturated ? Infinity : value('CO2'),
    };
    const suspect = { mNaCl: m._brineph_suspect_molality(s.mNaCl) === 1,
                      mCO2: m._brineph_suspect_molality(s.mCO2) === 1 };
    return { state: s, suspect };
  }
  return { version: text(m._brineph_version()), columns, compute, stateOf };
}

function run(job) {
  if (job.type !== 'compute') return;
  const { state, suspect } = lib.stateOf(job.input);
  const result = { ...lib.compute(job.model, state, job.extrapolate), input: job.input, suspect };
  postMessage({ type: 'result', id: job.id, result });

  // The curve: the entered P and composition across the model's range of T.
  const activity = lib.columns[job.model].findIndex((c) => c.name === 'pH_activity');
  let points = [];
  let last = Date.now();
  job.curve.T.forEach((T_K, i) => {
    const r = lib.compute(job.model, { ...state, T_K }, false);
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
