// What quorvex's refusals mean, in a person's words. quorvex ends a refused
// run with a line between exclamation marks; every such text the program
// prints is a row here, with the sentence the page shows below its report.
// A row's text ending in "!" is the whole line; one without it is the start
// of a line that the program completes (a switch, a format's name). The
// page's tests hold this table against the program's sources, so a new
// refusal cannot go without its sentence.
//
// Loaded by the page and, for the tests, by node.
// A whole C64 memory: what a dump of one holds.
export const DUMP_BYTES = 65536;

const bytes = (count) => count.toLocaleString('en') + ' bytes';

// The file's size as quorvex saw it: what a compressed file unpacked to,
// else the file's own length.
function sizeOf(run) {
  const unpacked = /of (\d+) unpacked bytes/.exec(run.lines.join('\n'));
  return unpacked ? Number(unpacked[1]) : run.size;
}

function switchWords(run) {
  const stray = run.args.find((word) => !word.startsWith('/'));
  if (stray !== undefined) {
    return '\u201c' + stray + '\u201d is not a switch: every switch starts with a slash, as ' +
        'in /v:2, and the page names the files itself.';
  }
  return 'quorvex printed how to use it: type only switches here, the page names the ' +
      'files itself.';
}

const badValue = () => 'A switch has a value that quorvex cannot take: /v takes 1 or 2, the ' +
    'others a hexadecimal number, as in /x:4003.';

// The cave lies beyond the file: with no switch that places it, a file
// under 64 KiB is simply too short.
function outOfFile(run) {
  const size = sizeOf(run);
  // What quorvex's hint says the file looks like (a picture, a text): said
  // instead of its size, which is then beside the point.
  const looks = lookalike(run);
  if (looks) {
    return 'This is not a C64 memory dump: it looks like ' + looks + '.';
  }
  if (size < DUMP_BYTES && !run.args.some((word) => /^\/[boxcgl]/i.test(word))) {
    return 'The file is too short for a C64 memory dump: it holds ' + bytes(size) +
        ', a whole dump 65,536.';
  }
  return 'The cave is not where the switches say: /b, /o, /x, /c, /g or /l point beyond the ' +
      'file\u2019s ' + bytes(size) + '.';
}

const changed = () => 'The file changed while quorvex read it (an emulator saving it ' +
    'again?): draw it again once it is saved.';

const pageItself = () => 'The page could not hand the file to quorvex; reloading the page ' +
    'may help.';

export const REFUSALS = [
  {text: '!Must specify both an input and output file!', words: switchWords, switches: true},
  {text: '!Parsing error (\'', words: switchWords, switches: true},
  {text: '!Bad input address!', words: badValue, switches: true},
  {text: '!Bad offset address!', words: badValue, switches: true},
  {text: '!The \'/v\' option only supports 1 (default) or 2 as a parameter!', words: badValue,
   switches: true},
  {text: '!Bad address in /x option!', words: badValue, switches: true},
  {text: '!Bad address in /c option!', words: badValue, switches: true},
  {text: '!Bad address in /g option!', words: badValue, switches: true},
  {text: '!Bad address in /l option!', words: badValue, switches: true},
  {
    text: '!Input file is a ',
    words: (run, line) => {
      const kind = /^!Input file is a (.+?) that cannot be read/.exec(line);
      return 'This ' + (kind ? kind[1] : 'file') + ' cannot be read, so there is no C64 ' +
          'memory in it to draw: save it again in the emulator, or pick a memory dump.';
    },
  },
  {text: '!Input file is empty!', words: () => 'The file is empty: a C64 memory dump holds ' +
       '65,536 bytes.'},
  {text: '!Origin is beyond the end of the input file!', words: outOfFile},
  {text: '!Buffered colour info not in mapping!', words: outOfFile},
  {text: '!Character set not in mapping!', words: outOfFile},
  {text: '!Expanded cave not in mapping!', words: outOfFile},
  // The cave's data: the text map, the JSON and the cave file.
  {text: '!Lattice not in mapping!', words: (run) => 'The cave\u2019s map (its lattice) lies ' +
       'beyond the file\u2019s ' + bytes(sizeOf(run)) + ', so there is no text map, JSON or ' +
       'cave file: /l gives its address.'},
  {text: '!Element code ', words: (run, line) => {
    const where = /^!Element code (\S+) at column (\d+), row (\d+)/.exec(line);
    return 'A tile ' + (where ? '(column ' + where[2] + ', row ' + where[3] + ', code ' +
        where[1] + ') ' : '') + 'holds a code the game does not use, so no cave file was ' +
        'made: a cave editor would not load it as the cave was.';
  }},
  {text: '!Input file shrank before it could be read!', words: changed},
  {text: '!Input file changed during the run!', words: changed},
  {text: '!Input file was cut short or could not be read!', words: changed},
  {text: '!Out of memory!', words: () => 'The file is too large for the page, which holds at ' +
       'most 2 GiB.'},
  // The page never names a standard stream, nor loses its output.
  {text: '!Input file is the program\'s standard output!', words: pageItself},
  {text: '!Output file is the program\'s standard output!', words: pageItself},
  {text: '!Output file was removed or replaced during the run!', words: pageItself},
  {text: '!Output file was cut short or could not be written!', words: pageItself},
  // A file the program could not open or use: its reason follows.
  {text: '!', words: pageItself},
];

function matches(row, line) {
  return row.text.endsWith('!') ? line === row.text : line.startsWith(row.text);
}

// The row for a line of the report, or null.
export function refusalOf(line) {
  return REFUSALS.find((row) => matches(row, line)) || null;
}

// One sentence for a refused run: {lines, args, size, hint} (the report's
// lines, the switches, the file's length, the recogniser's line or null).
export function plainWords(run) {
  for (const line of run.lines) {
    const row = refusalOf(line);
    if (row) {
      return row.words(run, line);
    }
  }
  return 'quorvex refused the file; its report says why.';
}

// What quorvex's hint says a file that is no dump looks like, or null: the
// program's own line, or the line its recogniser gave the page for a file
// it refused before it could look (run.hint).
function lookalike(run) {
  for (const hint of fileHints(run.lines.concat(run.hint ? [run.hint] : []))) {
    const looks = /\(it looks like ([^)]+)\)/.exec(hint);
    if (looks) {
      return looks[1];
    }
  }
  return null;
}

// Whether the run was refused for its switches, not for its file: the card
// then says the switches are wrong.
export function refusedForSwitches(lines) {
  for (const line of lines) {
    const row = refusalOf(line);
    if (row) {
      return row.switches === true;
    }
  }
  return false;
}

// quorvex's other hints about the file (that it does not look like a dump,
// and what it looks like): the words after "hint: ", each a line.
export function fileHints(lines) {
  return lines.map((line) => /^quorvex: hint: (.*\S)\s*$/.exec(line))
      .filter((hint) => hint && !/try \/v:\d$/.test(hint[1])).map((hint) => hint[1]);
}

// quorvex's hint that the dump is of the other version: the switch it
// names, and the version it names, or null.
export function versionHint(lines) {
  for (const line of lines) {
    const hint = /^quorvex: hint: .*?BoulderDash (\d).*try (\/v:\d)\s*$/.exec(line);
    if (hint) {
      return {version: hint[1], switch: hint[2], line};
    }
  }
  return null;
}

// The switches with the version's switch put in place of any other.
export function withVersion(args, versionSwitch) {
  return args.filter((word) => !/^\/v(:|$)/i.test(word)).concat([versionSwitch]);
}

