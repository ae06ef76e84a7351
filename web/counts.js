// The cave's counts beside its picture, read from the JSON that quorvex
// makes of the cave: the elements, the falling ones, the boxes, Rockford's
// place and the codes the game does not use.

// Names of the counts, in the order shown.
const COUNT_NAMES = [
  ['diamonds', 'diamonds'], ['diamondsFalling', 'of them falling'], ['boulders', 'boulders'],
  ['bouldersFalling', 'of them falling'], ['fireflies', 'fireflies'],
  ['butterflies', 'butterflies'], ['amoeba', 'amoeba'], ['magicWall', 'magic wall'],
  ['growingWall', 'growing wall'], ['explosionsToSpace', 'explosions to space'],
  ['explosionsToDiamonds', 'explosions to diamonds'], ['outBoxesOpen', 'out-boxes open'],
  ['outBoxesClosed', 'out-boxes closed'], ['outBoxesOnBorder', 'out-boxes on the border'],
  ['inBoxes', 'in-boxes'],
];

// The counts of the cave's JSON, beside the picture; its map kept on the card.
export function showCounts(card, json) {
  let data;
  try {
    data = JSON.parse(new TextDecoder().decode(json));
  } catch {
    return;
  }
  // The map names the tile under the pointer (view.js).
  if (data && Array.isArray(data.map)) {
    card.map = data.map;
  }
  const counts = data && data.counts;
  if (!counts) {
    return;
  }
  const list = card.element.querySelector('.counts');
  const rows = [];
  for (const [key, name] of COUNT_NAMES) {
    const value = counts[key];
    if (value === undefined) {
      continue;
    }
    if (typeof value === 'object') {
      const ways = ['left', 'up', 'right', 'down'].filter((way) => value[way])
                       .map((way) => value[way] + ' ' + way);
      rows.push([name, value.total + (ways.length ? ' (' + ways.join(', ') + ')' : '')]);
    } else if (value !== 0 || !/falling|border/.test(name)) {
      rows.push([name, String(value)]);
    }
  }
  // The game's cave the live cave was built from, where the dump's cave
  // table names it.
  const definition = data.definition;
  if (definition && definition.name) {
    rows.unshift(['cave', definition.name + ', level ' + definition.level + ' (' +
                  definition.tilesAsAtStart + ' of 880 tiles as at its start)']);
  }
  const rockford = data.rockford;
  rows.push(['Rockford', rockford && typeof rockford.column === 'number' ?
      'column ' + rockford.column + ', row ' + rockford.row : 'none']);
  if (Array.isArray(counts.unused) && counts.unused.length > 0) {
    rows.push(['codes the game does not use', counts.unused.map(
        (unused) => '$' + unused.code.toString(16) + ' at ' + unused.column + ',' +
            unused.row).join('; ')]);
  }
  list.replaceChildren(...rows.flatMap(([name, value]) => {
    const term = document.createElement('dt');
    term.textContent = name;
    const detail = document.createElement('dd');
    detail.textContent = value;
    return [term, detail];
  }));
  list.hidden = false;
}
