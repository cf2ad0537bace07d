// The page: reads the state, hands it to the worker, shows the pH, the status
// in words, every result the model returns, and the curve of pH against T.
import { drawChart } from './chart.js';

// The models' advertised ranges, for the curve and for the advice shown with
// a status; the library decides what is in range.
const MODELS = {
  speciation: {
    name: 'speciation model',
    T: [273.15, 523.15],
    curvePoints: 101,
    range: '273.15–523.15 K (0–250 °C) and from the saturation pressure of water up to 1000 bar',
    pMax: 1000,
  },
  empirical: {
    name: 'empirical model',
    T: [373.15, 973.15],
    curvePoints: 121,
    range: '373.15–973.15 K (100–700 °C) and 0–4000 bar',
    pMax: 4000,
  },
};

const $ = (id) => document.getElementById(id);
const ui = {
  form: $('state-form'), T_K: $('T_K'), T_C: $('T_C'), P_bar: $('P_bar'), mNaCl: $('mNaCl'),
  mCO2: $('mCO2'), model: $('model'), extrapolate: $('extrapolate'), compute: $('compute'),
  busy: $('busy'), pH: $('pH'), pHActivity: $('pH_activity'), pHActivityLine: $('pH-activity-line'),
  status: $('status'), notes: $('notes'), chart: $('chart'), caption: $('chart-caption'),
  details: $('details'), tables: $('tables'), version: $('version'), modelRange: $('model-range'),
  resultState: $('result-state'), downloadResult: $('download-result'), downloadCurve: $('download-curve'), legendActivity: $('legend-activity'), legendGap: $('legend-gap'), legendCap: $('legend-cap'),
};

let worker = null;
let workerBusy = false;
let columns = null;  // the models' result columns, from the library
let nextId = 1;
let current = null;  // the computation being shown: {id, model, state, result, points, done}

// ---- Temperature in K and °C, kept in step. #T_K always holds kelvin.

function decimal(x) {
  return String(Number(x.toFixed(10)));
}
ui.T_K.addEventListener('input', () => {
  const k = number(ui.T_K.value);
  ui.T_C.value = Number.isFinite(k) ? decimal(k - 273.15) : '';
});
ui.T_C.addEventListener('input', () => {
  const c = number(ui.T_C.value);
  ui.T_K.value = Number.isFinite(c) ? decimal(c + 273.15) : '';
});

// A field's number; NaN for an empty or malformed field, which the library
// reports as undefined. A decimal comma is read as the point ("0,5"), but not
// where it may separate thousands ("1,000" is 1000 to some and 1 to others).
function number(text) {
  const raw = text.trim();
  if (/^[+-]?[1-9]\d{0,2},\d{3}$/.test(raw)) return NaN;
  const t = raw.replace(',', '.');
  return t === '' || !/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t) ? NaN : Number(t);
}

// ---- The worker.

function startWorker() {
  worker = new Worker('worker.js');
  workerBusy = false;
  worker.onmessage = (event) => receive(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    fail(`The calculator could not start (${event.message || 'worker error'}).`);
  };
}

function fail(message) {
  ui.busy.hidden = true;
  ui.status.className = 'status bad';
  ui.status.replaceChildren(para('strong', 'The calculator is not available.'),
                            para('span', `${message} Reload the page; if that does not help, ` +
                                 'open it from a web server (python3 -m http.server), not as a file.'));
}

function receive(message) {
  switch (message.type) {
    case 'ready':
      columns = message.columns;
      ui.version.textContent = `brineph ${message.version}.`;
      break;
    case 'failed':
      fail(message.message);
      break;
    case 'result':
      if (current && message.id === current.id) showResult(message.result);
      break;
    case 'curve':
      if (current && message.id === current.id) {
        current.points.push(...message.points);
        current.done = message.done;
        if (message.done) {
          workerBusy = false;
          ui.busy.hidden = true;
          ui.chart.dataset.state = 'done';
          offerCurve();
        }
        redrawChart();
      }
      break;
    default:
      break;
  }
}

// ---- One computation.

function readState() {
  return {
    T_K: number(ui.T_K.value),
    P_bar: number(ui.P_bar.value),
    mNaCl: number(ui.mNaCl.value),
    mCO2: number(ui.mCO2.value),
  };
}

function curveTemperatures(model) {
  const [lo, hi] = MODELS[model].T;
  const n = MODELS[model].curvePoints;
  return Array.from({ length: n }, (_, i) => Number((lo + ((hi - lo) * i) / (n - 1)).toFixed(10)));
}

function compute() {
  const model = ui.model.value;
  const state = readState();
  // A new computation: nothing of the last one is shown as its result.
  ui.pH.removeAttribute('data-value');
  ui.status.removeAttribute('data-value');
  ui.pH.textContent = '…';
  ui.pHActivity.textContent = '…';
  ui.status.className = 'status';
  ui.status.replaceChildren(para('span', 'Computing…'));
  ui.notes.replaceChildren();
  ui.chart.dataset.state = 'computing';
  ui.legendActivity.hidden = model !== 'speciation';
  ui.downloadCurve.hidden = true;
  const shown = (x) => (Number.isFinite(x) ? String(x) : '?');
  ui.resultState.textContent = `${MODELS[model].name[0].toUpperCase()}${MODELS[model].name.slice(1)} at ` +
    `${shown(state.T_K)} K` + (Number.isFinite(state.T_K) ? ` (${decimal(state.T_K - 273.15)} °C)` : '') +
    `, ${shown(state.P_bar)} bar, ${shown(state.mNaCl)} mol/kg NaCl, ${shown(state.mCO2)} mol/kg CO₂.`;

  // A worker still busy with the last state or curve is stopped: its results
  // are no longer wanted, and a long extrapolation is cancelled this way.
  if (workerBusy) {
    worker.terminate();
    startWorker();
  }
  current = { id: nextId++, model, state, result: null, points: [], done: false };
  const curveState = Number.isFinite(state.P_bar) && Number.isFinite(state.mNaCl) && Number.isFinite(state.mCO2);
  workerBusy = true;
  ui.busy.hidden = false;
  worker.postMessage({
    type: 'compute', id: current.id, model, state, extrapolate: ui.extrapolate.checked,
    curve: { T: curveState ? curveTemperatures(model) : [] },
  });
  redrawChart();
}

function showModelRange() {
  ui.modelRange.textContent = `Range: ${MODELS[ui.model.value].range}.`;
}

ui.form.addEventListener('submit', (event) => {
  event.preventDefault();
  compute();
});
ui.model.addEventListener('change', () => {
  showModelRange();
  compute();
});

// ---- The result.

function para(tag, text) {
  const node = document.createElement(tag);
  node.textContent = text;
  return node;
}

function fixed(x, digits) {
  return Number.isFinite(x) ? x.toFixed(digits) : '–';
}

// A number for the tables: six significant digits, exponents for the very
// small and large; the full value is in the cell's title.
function formatValue(x) {
  if (Number.isNaN(x)) return '–';
  if (!Number.isFinite(x)) return x > 0 ? '∞' : '−∞';
  if (x === 0) return '0';
  if (Number.isInteger(x) && Math.abs(x) < 1e7) return String(x);
  const a = Math.abs(x);
  const s = a >= 1e-3 && a < 1e6 ? String(Number(x.toPrecision(6))) : x.toExponential(4);
  return s.replace('-', '−');
}

function value(result, name) {
  const i = columns[result.model].findIndex((c) => c.name === name);
  return i >= 0 ? result.values[i] : NaN;
}

const LIMIT_WORDS = {
  halite_search: 'the search for halite saturation',
  co2_search: 'the search for the CO2 solubility',
  newton_steps: 'the Newton solver',
  activity_passes: 'the activity-coefficient iteration',
};

// The status in words: a headline, what it means, what to do about it.
function describe(result) {
  const m = MODELS[result.model];
  const { T_K, P_bar } = result.state;
  const other = result.model === 'speciation' ? 'empirical' : 'speciation';
  switch (result.status) {
    case 'ok':
      return result.inRange
        ? ['good', 'Computed.', `The state is inside the ${m.name}'s range, ${m.range}.`]
        : ['warn', 'Computed outside the model\u2019s range.',
           `This is an extrapolation beyond ${m.range}: treat the pH with caution.`];
    case 'out_of_range':
      return ['bad', 'Outside the model\u2019s range: not computed.',
              `The ${m.name} covers ${m.range}. Enter a state inside that range, ` +
              `try the ${MODELS[other].name} (${MODELS[other].range}), ` +
              'or tick "compute outside the model\u2019s range" for an extrapolation.'];
    case 'pressure_below_saturation':
      return ['bad', 'Pressure below the saturation pressure: no liquid water.',
              `At ${T_K} K and ${P_bar} bar water is steam: the pressure is below the saturation pressure ` +
              'of water at this temperature, so there is no liquid brine and no pH. Raise the pressure or ' +
              'lower the temperature; the chart shows where the liquid ends at this pressure.' +
              (result.model === 'empirical' ? ' The density shown below is that of the vapour.' : '')];
    case 'iteration_cap': {
      const limits = result.detail.split('+').filter(Boolean).map((d) => LIMIT_WORDS[d] || d);
      const which = limits.length ? limits.join(' and ') : 'a search or solve';
      return ['warn', 'A result, but an iteration limit was reached.',
              `${which[0].toUpperCase()}${which.slice(1)} stopped at its limit, so this pH may be less ` +
              'accurate than usual. Compare it with nearby states on the chart.'];
    }
    case 'not_converged':
      return ['bad', 'The calculation did not converge: no pH.',
              'The speciation ended on a point that fails a balance' +
              (result.detail ? ` (${result.detail})` : '') + '. Try a slightly different state, ' +
              'for example a little less NaCl or CO2; if nearby states fail too, the model cannot solve this brine.'];
    case 'undefined':
    default:
      return ['bad', 'No result: check the inputs.',
              'Every input must be a number of zero or more: T in K, P in bar, NaCl and CO2 in mol per kg of ' +
              'water. If they are, the model gave no finite result for this state.'];
  }
}

function showResult(result) {
  current.result = result;
  const [tone, headline, advice] = describe(result);
  ui.pH.textContent = fixed(result.pH, 3);
  ui.pH.title = Number.isFinite(result.pH) ? String(result.pH) : '';
  ui.pH.setAttribute('data-value', Number.isFinite(result.pH) ? String(result.pH) : '');
  const speciation = result.model === 'speciation';
  ui.pHActivityLine.hidden = !speciation;
  const pHa = speciation && Number.isFinite(result.pH) ? value(result, 'pH_activity') : NaN;
  ui.pHActivity.textContent = fixed(pHa, 3);
  ui.pHActivity.title = Number.isFinite(pHa) ? String(pHa) : '';
  ui.status.className = `status ${tone}`;
  ui.status.replaceChildren(para('strong', headline), para('span', advice));
  ui.status.setAttribute('data-value', result.status);

  // What became of the salt and the CO2, for a result that is a solution.
  const notes = [];
  const solved = ['ok', 'iteration_cap'].includes(result.status);
  const { mNaCl, mCO2 } = result.state;
  const dissolved = value(result, 'NaCl_dissolved_mol_kg');
  if (solved && Number.isFinite(dissolved) && mNaCl - dissolved > 1e-9 * Math.max(1, mNaCl)) {
    notes.push(`Halite saturation: ${formatValue(dissolved)} of the ${mNaCl} mol/kg NaCl dissolves; ` +
               'the rest stays as solid halite.');
  }
  const gas = value(result, 'CO2_gas_mol_kg');
  if (solved && Number.isFinite(gas) && gas > 0) {
    notes.push(`CO₂ above its solubility: ${formatValue(value(result, 'CO2_dissolved_mol_kg'))} of the ` +
               `${mCO2} mol/kg CO₂ dissolves; ${formatValue(gas)} mol/kg forms a gas phase.`);
  }
  if (result.detail && result.status === 'ok') notes.push(`Detail: ${result.detail}.`);
  ui.notes.replaceChildren(...notes.map((n) => para('li', n)));

  showTables(result);
  offerResult(result);
  redrawChart();
}

// ---- Every value the model returned, laid out from the library's columns.

function cell(tag, text, className, title) {
  const node = para(tag, text);
  if (className) node.className = className;
  if (title) node.title = title;
  return node;
}

// head: [text, numeric, class] per column.
function table(caption, head, rows) {
  const t = document.createElement('table');
  t.append(cell('caption', caption));
  const thead = document.createElement('thead');
  const hr = document.createElement('tr');
  head.forEach(([text, numeric, className]) => hr.append(cell('th', text, className || (numeric ? 'num' : ''))));
  thead.append(hr);
  const tbody = document.createElement('tbody');
  for (const r of rows) {
    const tr = document.createElement('tr');
    r.forEach((c) => tr.append(c));
    tbody.append(tr);
  }
  t.append(thead, tbody);
  return t;
}

function valueCell(x) {
  return cell('td', formatValue(x), 'num', Number.isFinite(x) ? String(x) : '');
}

function showTables(result) {
  const cols = columns[result.model];
  // Values computed from inputs that are not a state, or of a point that is
  // no solution, are not shown.
  const shown = ['undefined', 'not_converged'].includes(result.status) ? []
    : cols.map((c, i) => ({ ...c, value: result.values[i] })).filter((c) => !Number.isNaN(c.value));
  ui.details.hidden = shown.length === 0;
  if (shown.length === 0) {
    ui.tables.replaceChildren();
    return;
  }
  const tables = [];
  const used = new Set();
  if (result.model === 'speciation') {
    // Species: the molality columns m<species>_mol_kg beside gamma<species>.
    const rows = [];
    for (const c of shown) {
      const match = /^m(.+)_mol_kg$/.exec(c.name);
      if (!match) continue;
      const gamma = shown.find((g) => g.name === `gamma${match[1]}`);
      used.add(c.name);
      if (gamma) used.add(gamma.name);
      rows.push([cell('td', c.meaning.replace(/ molality$/, '')), valueCell(c.value),
                 valueCell(gamma ? gamma.value : NaN)]);
    }
    tables.push(table('Aqueous species', [['Species'], ['Molality (mol/kg H₂O)', true],
                                                ['Activity coefficient γ', true]], rows));
  }
  const rest = shown.filter((c) => !used.has(c.name));
  const restRows = rest.map((c) => [cell('td', c.meaning), cell('td', c.name, 'code'), valueCell(c.value),
                                    cell('td', c.unit)]);
  tables.push(table(result.model === 'speciation' ? 'Phases, balances and solver' : 'Water and equilibrium constants',
                    [['Quantity'], ['Column', false, 'code'], ['Value', true], ['Unit']], restRows));
  ui.tables.replaceChildren(...tables);
}

// ---- Downloads, as CSV with phtable's column names; numbers in full.

function csvNumber(x) {
  if (Number.isNaN(x)) return 'nan';
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : '-inf';
  return String(x);
}

function offerCsv(link, lines) {
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([`${lines.join('\n')}\n`], { type: 'text/csv' }));
  link.hidden = false;
}

function offerResult(result) {
  const cols = columns[result.model];
  const s = result.state;
  const head = ['T_K', 'P_bar', 'mNaCl', 'mCO2', 'model', 'status', 'in_range', 'pH', 'status_detail',
                ...cols.map((c) => c.name)];
  const row = [s.T_K, s.P_bar, s.mNaCl, s.mCO2].map(csvNumber)
    .concat([result.model, result.status, result.inRange ? '1' : '0', csvNumber(result.pH), result.detail])
    .concat(result.values.map((v) => (Number.isNaN(v) ? '' : csvNumber(v))));
  offerCsv(ui.downloadResult, [head.join(','), row.join(',')]);
}

function offerCurve() {
  const { state, model, points } = current;
  const head = 'T_K,P_bar,mNaCl,mCO2,model,status,pH' + (model === 'speciation' ? ',pH_activity' : '');
  const rows = points.map((p) => [p.T_K, state.P_bar, state.mNaCl, state.mCO2].map(csvNumber)
    .concat([model, p.status, csvNumber(p.pH)])
    .concat(model === 'speciation' ? [csvNumber(p.pHActivity)] : []).join(','));
  offerCsv(ui.downloadCurve, [head, ...rows]);
}

// ---- The chart.

function redrawChart() {
  if (!current) return;
  const m = MODELS[current.model];
  const { state, result, points, done } = current;
  const composition = `${Number.isFinite(state.mNaCl) ? state.mNaCl : '?'} mol/kg NaCl, ` +
                      `${Number.isFinite(state.mCO2) ? state.mCO2 : '?'} mol/kg CO₂`;
  let message = '';
  if (!Number.isFinite(state.P_bar) || !Number.isFinite(state.mNaCl) || !Number.isFinite(state.mCO2)) {
    message = 'No curve: enter P and the composition as numbers.';
  } else if (done && !points.some((p) => Number.isFinite(p.pH))) {
    message = state.P_bar > m.pMax || state.P_bar <= 0
      ? `No curve: ${state.P_bar} bar is outside the ${m.name}'s pressure range.`
      : 'No curve: no temperature in the model\u2019s range gives a pH at this P and composition.';
  }
  ui.legendGap.hidden = !points.some((p) => !Number.isFinite(p.pH));
  ui.legendCap.hidden = !points.some((p) => p.status === 'iteration_cap');
  drawChart(ui.chart, {
    range: m.T,
    points,
    marker: result ? { T_K: state.T_K, pH: result.pH } : null,
    pending: !done,
    message,
    showActivity: current.model === 'speciation',
  });
  ui.caption.textContent = `${m.name[0].toUpperCase()}${m.name.slice(1)} across its range, ` +
    `${m.T[0]}–${m.T[1]} K, at ${state.P_bar} bar with ${composition}` +
    (!result ? '.'
      : !(state.T_K >= m.T[0] && state.T_K <= m.T[1]) ? `; the entered T, ${state.T_K} K, lies outside it.`
      : Number.isFinite(result.pH) ? '; the dot is the entered state.' : '; the dashed line is the entered T.');
}

showModelRange();
startWorker();
compute();
