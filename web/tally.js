// The draw's tally: what the run of the files found, shown as it comes (a
// card a file, a large file's progress) and summed up at the end (the live
// line, the refusals of several files, the hint that the files are of the
// other version). A tally is {sources, args, askedAt, drawn, refused, hints}.

import {announce, elements, setState} from './elements.js';
import {cards, clearGallery, newCard, paint, select, showRefusal} from './cards.js';
import {fileHints, plainWords, refusedForSwitches, versionHint, withVersion} from './refusals.js';
import {MAX_BYTES, splitSwitches} from './runs.js';

const {status, progress, cancelButton, cancelHint, summary, versionFix, versionButton,
       switchesInput, copyButton} = elements;

export function newTally(sources, askedAt) {
  return {sources, args: splitSwitches(switchesInput.value), askedAt, drawn: 0, refused: [],
          hints: [], warned: []};
}

// A large file's progress: the bar moves, the live region says once what
// is going on.
export function showProgress(name, update) {
  const line = (update.phase === 'reading' ? 'Reading ' : 'Drawing ') + name + '\u2026';
  if (status.textContent !== line) {
    announce(line);
  }
  progress.hidden = false;
  if (update.phase === 'reading') {
    progress.value = update.done / update.total;
    progress.setAttribute('aria-valuetext', 'Read ' +
                          Math.floor(100 * update.done / update.total) + ' % of ' + name);
  } else {
    progress.removeAttribute('value');
    progress.setAttribute('aria-valuetext', 'Drawing ' + name);
  }
}

function unreadableWords(name, failure) {
  if (failure.name === 'NotReadableError' || failure.name === 'AbortError') {
    return 'The browser no longer lets the page read ' + name + ': the file changed, moved ' +
        'or was removed after it was picked. Pick it again to draw it as it is now.';
  }
  if (failure.name === 'NotFoundError') {
    return name + ' is gone from where it was picked: pick it again where it is now.';
  }
  return 'The browser could not read ' + name + ': ' + failure.message;
}

export function busy(on) {
  cancelButton.hidden = !on;
  cancelHint.hidden = !on;
}

// The line at the top for several files: what was refused, each a link to
// its card, with its plain sentence.
export function showSummary(refused) {
  if (cards.length < 2 || refused.length === 0) {
    return;
  }
  const heading = document.createElement('p');
  heading.className = 'summary-heading';
  heading.textContent = 'Could not draw ' + refused.length + ' of ' + cards.length +
      ' files:';
  const list = document.createElement('ul');
  for (const card of refused) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = '#' + card.element.id;
    link.textContent = card.name;
    item.append(link, ': ' + card.element.querySelector('.plain').textContent);
    list.append(item);
  }
  summary.replaceChildren(heading, list);
  summary.hidden = false;
}

// The hint that the files are of the other version, first, with a button
// that puts the switch it names in the field and draws them again (redraw).
export function showVersionFix(hints, redraw) {
  if (hints.length === 0) {
    return;
  }
  const hint = hints[0];
  const other = hint.version === '1' ? '2' : '1';
  const drawnAs = ' like BoulderDash ' + hint.version + ' but ';
  const words = hints.length === 1 && cards.length === 1 ?
      'This file looks' + drawnAs + 'was' :
      hints.length === cards.length ? 'These files look' + drawnAs + 'were' :
      hints.length + ' of the ' + cards.length + ' files look' + drawnAs + 'were';
  versionFix.querySelector('.version-words').textContent = words + ' drawn as BoulderDash ' +
      other + ': the picture is wrong.';
  versionButton.textContent = 'Draw again with ' + hint.switch;
  versionButton.onclick = () => {
    switchesInput.value = withVersion(splitSwitches(switchesInput.value), hint.switch)
                              .join(' ');
    redraw();
  };
  versionFix.hidden = false;
}

// A card's name: the file's, with the folders it is in where the zip kept
// them or where another file of the draw has the same name (whose card then
// shows its folders too).
function titleOf(file) {
  const withFolder = file.folder ? file.folder + '/' + file.name : file.name;
  const same = cards.filter((card) => card.fileName === file.name);
  for (const card of same) {
    if (card.name !== card.fullName) {
      const title = card.element.querySelector('.title');
      title.textContent = card.fullName + title.textContent.slice(card.name.length);
      card.name = card.fullName;
    }
  }
  if (same.length > 0 && !file.folder) {
    // Where the browser tells no folder (files picked one by one), the
    // second of a name is told apart by its number.
    return file.name + ' (' + (same.length + 1) + ')';
  }
  return file.inZip || same.length > 0 ? withFolder : file.name;
}

// A file's card, from what the run of the files found.
export function showFound(file, tally) {
  progress.hidden = true;
  const command = file.run ?
      ['quorvex'].concat(tally.args, [file.name, file.stem + '.bmp']).join(' ') : '';
  const card = newCard(titleOf(file), command);
  card.fileName = file.name;
  card.fullName = file.folder ? file.folder + '/' + file.name : file.name;
  if (file.unread) {
    tally.refused.push(card);
    card.unread = true;
    showRefusal(card, [], unreadableWords(file.name, file.unread));
    return;
  }
  if (file.tooLarge) {
    tally.refused.push(card);
    showRefusal(card, [], 'The file holds ' + file.size.toLocaleString('en') + ' bytes, ' +
                'more than the page can hold (2 GiB, ' + MAX_BYTES.toLocaleString('en') +
                ' bytes): it was not read.');
    return;
  }
  const run = file.run;
  card.element.querySelector('.report').textContent =
      run.lines.map((line) => line + '\n').join('');
  if (run.status !== 0 || !run.bmp) {
    tally.refused.push(card);
    // A file refused for a wrong switch is fine: the title says so.
    showRefusal(card, run.lines, plainWords({lines: run.lines, args: tally.args,
                                             size: file.size, hint: run.hint}),
                refusedForSwitches(run.lines) ? 'Not drawn: a switch is wrong' : undefined);
    return;
  }
  // The program's hint that the file does not look like a dump, a plain
  // warning on the card: the picture is drawn, but is likely no cave.
  const hints = fileHints(run.lines);
  if (hints.length > 0) {
    card.element.classList.add('warned');
    card.element.querySelector('.plain').textContent = 'quorvex: ' + hints.join(' ');
    tally.warned.push(card);
  }
  const hint = versionHint(run.lines);
  if (hint) {
    tally.hints.push(hint);
    card.element.classList.add('hinted');
    // One file's hint is said above, first; several files' on each card too.
    card.element.querySelector('.plain').textContent = tally.sources.length === 1 ? '' :
        'This looks like a BoulderDash ' + hint.version + ' dump: the picture is wrong. ' +
        'Draw it again with ' + hint.switch + '.';
  }
  card.stem = file.stem;
  card.found = file;
  card.bmp = run.bmp;
  card.picture = {width: run.width, height: run.height, codes: run.codes, palette: run.palette};
  paint(card, run.rgba);
  if (++tally.drawn === 1) {
    const askedAt = tally.askedAt;
    performance.measure('quorvex-pick-to-paint', {start: askedAt, end: performance.now()});
    select(card);
    // The picture is on the screen with the next frame; it is scrolled
    // into view there, unless it is all in view already.
    requestAnimationFrame(() => {
      performance.measure('quorvex-pick-to-picture', {start: askedAt, end: performance.now()});
      const view = card.element.querySelector('.view');
      const box = view.getBoundingClientRect();
      if (box.top < 0 || box.bottom > window.innerHeight) {
        view.scrollIntoView({block: 'start'});
      }
    });
  }
}

// Says how a draw ended ('done' or 'cancelled') in the live line. Returns
// the page's state for the end of the downloads.
export function sayHowItEnded(ended, tally) {
  progress.hidden = true;
  busy(false);
  const {drawn, refused, hints} = tally;
  if (ended === 'cancelled') {
    announce('Cancelled: ' + (drawn ? 'drew ' + drawn + ' of ' + cards.length + ' files ' +
                              'before it.' : 'nothing drawn.'));
    return 'cancelled';
  }
  copyButton.disabled = drawn === 0;
  const unread = refused.filter((card) => card.unread).length;
  if (cards.length === 1) {
    const one = cards[0].name;
    // The reason, said with the outcome: a screen reader hears it at once.
    const reason = cards[0].element.querySelector('.plain').textContent;
    const because = reason ? ' ' + reason : '';
    announce(hints.length ? 'Drew ' + one + ', but it looks like BoulderDash ' +
                                hints[0].version + '.' :
             drawn ? 'Drew ' + one + '.' + because :
             unread ? one + ' could not be read.' + because : one + ' was refused.' + because);
  } else {
    const parts = ['Drew ' + drawn + ' of ' + cards.length + ' files'];
    if (refused.length - unread) {
      parts.push(refused.length - unread + ' refused');
    }
    if (unread) {
      parts.push(unread + ' not read');
    }
    announce(parts.join('; ') + '.');
  }
  return unread ? 'failed' : refused.length ? 'refused' : 'drawn';
}

// After a draw the keyboard's focus goes to its result, which is then read
// out: the one card's title, or for several files the line of their
// refusals, else the first card's title.
export function focusResult() {
  const target = !summary.hidden ? summary :
      cards.length > 0 ? cards[0].element.querySelector('.title') : null;
  if (target) {
    target.focus();
  }
}

// The page itself failed: one card says so.
export function showFailure(failure) {
  clearGallery();
  progress.hidden = true;
  busy(false);
  const card = newCard('The page failed', '');
  showRefusal(card, [String(failure.message || failure)],
              'Something went wrong on the page itself; reloading it may help.');
  announce('The page failed.');
  setState('failed');
}
