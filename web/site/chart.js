// pH against temperature as plain SVG: T in K below, in °C above, pH on the
// left; the molality pH as a line, the activity pH dashed, runs of states
// without a pH shaded with the reason, and the entered state marked.

const NS = 'http://www.w3.org/2000/svg';
const WIDTH = 760;
const HEIGHT = 380;
const MARGIN = { left: 58, right: 22, top: 46, bottom: 52 };
const C_TO_K = 273.15;

function el(name, attributes = {}, text) {
  const node = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  if (text !== undefined) node.textContent = text;
  return node;
}

// Round tick values covering [lo, hi], about `count` of them.
function ticks(lo, hi, count) {
  const raw = (hi - lo) / Math.max(1, count);
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((f) => f * power).find((s) => s >= raw) || 10 * power;
  const out = [];
  for (let t = Math.ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) {
    out.push(Math.abs(t) < step * 1e-9 ? 0 : t);
  }
  return { values: out, step };
}

function label(value, step) {
  let decimals = 0;
  while (decimals < 4 && Math.abs(step * 10 ** decimals - Math.round(step * 10 ** decimals)) > 1e-9) decimals++;
  return value.toFixed(decimals).replace('-', '\u2212');
}

// Runs of consecutive points that satisfy `test` and share `key`, as
// [first, last] indices.
function runs(points, test, key = () => '') {
  const out = [];
  let start = -1;
  points.forEach((p, i) => {
    if (start >= 0 && (!test(p) || key(p) !== key(points[start]))) {
      out.push([start, i - 1]);
      start = -1;
    }
    if (test(p) && start < 0) start = i;
  });
  if (start >= 0) out.push([start, points.length - 1]);
  return out;
}

// Where the entered state's label stands clearest of the curves: right or
// left of the marker, above or below it.
function labelSpot(x, y, width, points, showActivity, X, Y, plotW) {
  const curveYs = (from, to) => {
    const out = [];
    for (const p of points) {
      const px = X(p.T_K);
      if (px < from || px > to) continue;
      if (Number.isFinite(p.pH)) out.push(Y(p.pH));
      if (showActivity && Number.isFinite(p.pHActivity)) out.push(Y(p.pHActivity));
    }
    return out;
  };
  let best = null;
  for (const side of ['right', 'left']) {
    const from = side === 'right' ? x + 10 : x - 10 - width;
    const to = from + width;
    if (from < MARGIN.left + 2 || to > MARGIN.left + plotW - 2) continue;
    for (const dy of [-14, 24]) {
      const base = y + dy;
      if (base - 14 < MARGIN.top || base + 4 > HEIGHT - MARGIN.bottom) continue;
      const ys = curveYs(from, to);
      const clearance = ys.length ? Math.min(...ys.map((cy) => Math.max(base - 14 - cy, cy - base - 4)))
                                  : Infinity;
      if (!best || clearance > best.clearance) {
        best = { clearance, x: side === 'right' ? x + 11 : x - 11, y: base,
                 anchor: side === 'right' ? 'start' : 'end' };
      }
    }
  }
  return best || { x: x + 11, y: y - 14, anchor: 'start' };
}

// Why a point has no pH: its status, or for vapour-like water its detail.
function gapReason(p) {
  return p.detail === 'vapour_density' ? 'vapour_density' : p.status;
}

// A band's label, in full and short for a narrow band.
const GAP_TEXT = {
  pressure_below_saturation: ['steam: P below saturation', 'steam'],
  vapour_density: ['vapour: density below 0.322 g/cm³', 'vapour'],
  out_of_range: ['outside the model\u2019s range', 'outside'],
  not_converged: ['did not converge', 'no solution'],
  undefined: ['no result', 'none'],
};
const GAP_CHAR_WIDTH = 6.5;  // px per character of a band's label, about

/**
 * Draws the chart into `svg`.
 *  range:    [T_min, T_max] in K
 *  points:   [{T_K, status, detail, pH, pHActivity}] computed so far, by rising T
 *  marker:   {T_K, pH} of the entered state (pH may be NaN), or null
 *  pending:  true while further points may come
 *  progress: a text on how far the curve has come, or ''
 *  message:  a text shown in the plot area instead of an empty curve
 */
export function drawChart(svg, { range, points, marker = null, pending = false, progress = '', message = '',
                                 showActivity = false }) {
  svg.replaceChildren();
  const [x0, x1] = range;
  const plotW = WIDTH - MARGIN.left - MARGIN.right;
  const plotH = HEIGHT - MARGIN.top - MARGIN.bottom;

  const ys = [];
  for (const p of points) {
    if (Number.isFinite(p.pH)) ys.push(p.pH);
    if (showActivity && Number.isFinite(p.pHActivity)) ys.push(p.pHActivity);
  }
  if (marker && Number.isFinite(marker.pH) && marker.T_K >= x0 && marker.T_K <= x1) ys.push(marker.pH);
  let y0 = ys.length ? Math.min(...ys) : 2;
  let y1 = ys.length ? Math.max(...ys) : 8;
  if (y1 - y0 < 0.5) {
    const mid = (y0 + y1) / 2;
    y0 = mid - 0.25;
    y1 = mid + 0.25;
  }
  const pad = (y1 - y0) * 0.08;
  const yTicks = ticks(y0 - pad, y1 + pad, 6);
  y0 = Math.min(y0 - pad, yTicks.values[0]);
  y1 = Math.max(y1 + pad, yTicks.values[yTicks.values.length - 1]);

  const X = (T) => MARGIN.left + ((T - x0) / (x1 - x0)) * plotW;
  const Y = (pH) => MARGIN.top + (1 - (pH - y0) / (y1 - y0)) * plotH;

  svg.append(el('rect', { x: MARGIN.left, y: MARGIN.top, width: plotW, height: plotH, class: 'plot-area' }));

  // Stretches of T without a pH, one band for each reason, shaded with it.
  const gapOf = (p) => !Number.isFinite(p.pH);
  for (const [a, b] of runs(points, gapOf, gapReason)) {
    const left = a > 0 ? (points[a - 1].T_K + points[a].T_K) / 2 : x0;
    const right = b < points.length - 1 ? (points[b].T_K + points[b + 1].T_K) / 2 : (pending ? points[b].T_K : x1);
    svg.append(el('rect', { x: X(left), y: MARGIN.top, width: Math.max(0, X(right) - X(left)),
                            height: plotH, class: 'gap' }));
    const texts = GAP_TEXT[gapReason(points[a])] || [points[a].status];
    const text = texts.find((t) => t.length * GAP_CHAR_WIDTH + 8 <= X(right) - X(left));
    if (text) {
      svg.append(el('text', { x: (X(left) + X(right)) / 2, y: MARGIN.top + 18, class: 'gap-label',
                              'text-anchor': 'middle' }, text));
    }
  }

  // Grid and axes.
  const xTicks = ticks(x0, x1, 8);
  for (const t of xTicks.values) {
    svg.append(el('line', { x1: X(t), x2: X(t), y1: MARGIN.top, y2: MARGIN.top + plotH, class: 'grid' }));
    svg.append(el('text', { x: X(t), y: MARGIN.top + plotH + 18, class: 'tick', 'text-anchor': 'middle' },
                  label(t, xTicks.step)));
  }
  const cTicks = ticks(x0 - C_TO_K, x1 - C_TO_K, 8);
  for (const c of cTicks.values) {
    const x = X(c + C_TO_K);
    if (x < MARGIN.left - 0.5 || x > MARGIN.left + plotW + 0.5) continue;
    svg.append(el('line', { x1: x, x2: x, y1: MARGIN.top - 5, y2: MARGIN.top, class: 'axis' }));
    svg.append(el('text', { x, y: MARGIN.top - 9, class: 'tick', 'text-anchor': 'middle' }, label(c, cTicks.step)));
  }
  for (const t of yTicks.values) {
    if (t < y0 - 1e-9 || t > y1 + 1e-9) continue;
    svg.append(el('line', { x1: MARGIN.left, x2: MARGIN.left + plotW, y1: Y(t), y2: Y(t), class: 'grid' }));
    svg.append(el('text', { x: MARGIN.left - 8, y: Y(t) + 4, class: 'tick', 'text-anchor': 'end' },
                  label(t, yTicks.step)));
  }
  svg.append(el('rect', { x: MARGIN.left, y: MARGIN.top, width: plotW, height: plotH, class: 'frame' }));
  svg.append(el('text', { x: MARGIN.left + plotW / 2, y: HEIGHT - 12, class: 'axis-label',
                          'text-anchor': 'middle' }, 'T (K)'));
  svg.append(el('text', { x: MARGIN.left + plotW / 2, y: 14, class: 'axis-label',
                          'text-anchor': 'middle' }, 'T (°C)'));
  svg.append(el('text', { x: 16, y: MARGIN.top + plotH / 2, class: 'axis-label', 'text-anchor': 'middle',
                          transform: `rotate(-90 16 ${MARGIN.top + plotH / 2})` }, 'pH'));

  // The curves: one polyline per run of points with a pH.
  const line = (key, cls) => {
    for (const [a, b] of runs(points, (p) => Number.isFinite(p[key]))) {
      const coords = points.slice(a, b + 1).map((p) => `${X(p.T_K).toFixed(1)},${Y(p[key]).toFixed(1)}`);
      if (coords.length === 1) {
        const [cx, cy] = coords[0].split(',');
        svg.append(el('circle', { cx, cy, r: 2, class: `${cls} dot` }));
      } else {
        svg.append(el('polyline', { points: coords.join(' '), class: cls }));
      }
    }
  };
  if (showActivity) line('pHActivity', 'curve activity');
  line('pH', 'curve');

  // Points whose search or solve stopped at its iteration limit.
  for (const p of points) {
    if (p.status === 'iteration_cap' && Number.isFinite(p.pH)) {
      svg.append(el('circle', { cx: X(p.T_K), cy: Y(p.pH), r: 3.5, class: 'capped' }));
    }
  }

  // The entered state.
  if (marker && marker.T_K >= x0 && marker.T_K <= x1) {
    const x = X(marker.T_K);
    if (Number.isFinite(marker.pH)) {
      const y = Y(marker.pH);
      svg.append(el('circle', { cx: x, cy: y, r: 6, class: 'marker' }));
      const text = `entered state: pH ${marker.pH.toFixed(3)} at ${marker.T_K} K`;
      const spot = labelSpot(x, y, text.length * 7.4, points, showActivity, X, Y, plotW);
      svg.append(el('text', { x: spot.x, y: spot.y, class: 'marker-label', 'text-anchor': spot.anchor }, text));
    } else {
      svg.append(el('line', { x1: x, x2: x, y1: MARGIN.top, y2: MARGIN.top + plotH, class: 'marker-line' }));
      svg.append(el('text', { x: x + 6, y: MARGIN.top + plotH - 8, class: 'marker-label' },
                    `entered T, no pH`));
    }
  }

  if (message) {
    // Clear of the entered state's dot and label.
    const markerY = marker && Number.isFinite(marker.pH) ? Y(marker.pH) : -Infinity;
    const y = Math.abs(markerY - (MARGIN.top + plotH / 2)) > 40 ? MARGIN.top + plotH / 2
      : markerY < MARGIN.top + plotH / 2 ? MARGIN.top + plotH * 0.8 : MARGIN.top + plotH * 0.25;
    svg.append(el('text', { x: MARGIN.left + plotW / 2, y, class: 'chart-message', 'text-anchor': 'middle' },
                  message));
  } else if (progress) {
    svg.append(el('text', { x: MARGIN.left + plotW - 8, y: MARGIN.top + 18, class: 'chart-progress',
                            'text-anchor': 'end' }, progress));
  }
}
