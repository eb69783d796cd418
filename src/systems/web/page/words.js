// What a run did, in plain words: how it ended, which file a failure was
// about, what the magazine's files are now, and what to do. The words for a
// report come from kReportWords, made at build time from
// docs/report-locations.tsv, the table the README's and the man page's come
// from; the state of the files is said from what the run really did to them,
// in that table's own words.
import {kReportWords} from 'report-words';

import {changedWords} from './changed_bytes.js';
import {dosUpper, kInfoName, kMagazineNames, kProgramName} from './magazine_names.js';

const kFileStates = {
  none: 'Both unchanged.',
  info: 'DIR8.DAT patched, QUORVA8.EXE unchanged.',
  both: 'Both patched.',
};

// 'none', 'info' or 'both', from the names whose writes were put in a file.
function fileState(committed) {
  const names = new Set([...committed].map(dosUpper));
  if (names.has(kProgramName)) return names.has(kInfoName) ? 'both' : 'info';
  return names.has(kInfoName) ? 'info' : 'none';
}

export function isAllDone(outcome) {
  return outcome.report === '' && outcome.exitCode !== undefined && fileState(outcome.files.committed) === 'both';
}

// "Both unchanged." as the middle of a sentence.
function lowerFirst(text) {
  return text.startsWith('Both') ? 'b' + text.slice(1) : text;
}

// Where the run worked, said once: the reader's folder, the sample, copies
// or the .zip. `ran`: {kind, name, inMemory, folder}.
function placeWords(ran, allDone) {
  if (ran.kind === 'folder') return 'In the folder “' + ran.name + '”, in place.';
  if (ran.kind === 'sample') {
    return 'On the sample magazine (random bytes of the right sizes), ' +
           (ran.inMemory ? 'in this page’s memory.' : 'in this browser’s own storage.');
  }
  if (ran.kind === 'copies') {
    const from = ran.folder ? ' from “' + ran.folder + '”' : '';
    const to = ran.folder ? 'in “' + ran.folder + '”' : 'in the magazine’s folder';
    return 'Your own files were not changed: the fixer worked on copies of them' + from + ' in this page. ' +
           otherCopiesWords(ran, ' there') +
           (allDone ? 'Save the two patched files below and put them ' + to + ' in place of ' +
                      'the old ones (keep the old ones elsewhere until the magazine runs).'
                    : 'No patched copy is offered: only a run that ends with “All Done !” gives whole files.');
  }
  if (ran.kind === 'zip') {
    const others = ran.otherCopies || [];
    return 'Your .zip was not changed: the fixer worked on its entries' +
           (ran.folder ? ' in “' + ran.folder + '”' : others.length > 0 ? ' at its top' : '') + ' in this page. ' +
           otherCopiesWords(ran, ' in it') +
           (allDone ? 'Save “' + ran.fixedName + '” below: every other entry in it is as it was in “' +
                      ran.name + '”. Keep the old .zip until the magazine runs.'
                    : 'No fixed .zip is offered: only a run that ends with “All Done !” gives one.');
  }
  return '';
}

// The other copies of the magazine where the page found several: it fixes
// one (the nearest the top, then the first by name), and says which others
// it left. `then`: what became of them, to end the sentence.
function otherCopiesWords(ran, where) {
  const others = (ran.otherCopies || []).map((f) => (f === '' ? 'its top' : '“' + f + '”'));
  if (others.length === 0) return '';
  const one = others.length === 1;
  return 'The fixer left the other cop' + (one ? 'y' : 'ies') + ' of the magazine' + where + ', in ' +
         others.slice(0, -1).join(', ') + (one ? '' : ' and ') + others[others.length - 1] + ', as ' +
         (one ? 'it was' : 'they were') + '. ';
}

// Why a name of the magazine stored as a link in an archive is not used: a
// link out of the magazine's folder would have the patch written into a file
// of the reader's own, once unpacked.
const kLinkReason = ' The page never follows a link, which could lead out of the magazine’s folder: ' +
                    'get a copy of the magazine whose files are files.';

// The wrong directory: DIR8.DAT would not open, said by why it would not.
function wrongDirectoryWords(ran, failures) {
  const open = failures.find((f) => f.call === 'open' && dosUpper(f.name) === kInfoName);
  const why = open ? open.error : 'NotFoundError';
  const where = ran.kind === 'zip' ? 'in “' + ran.name + '”' : ran.kind === 'folder' ? 'in the folder “' + ran.name + '”' : 'here';
  if (why === 'NotFoundError') {
    return 'It seems this is not the magazine: there is no DIR8.DAT ' + where + ', so the fixer changed nothing. ' +
           (ran.kind === 'zip' ? 'Choose the magazine’s own .zip, or the folder that holds DIR8.DAT.'
                               : 'Choose the folder that holds DIR8.DAT, QUORVA8.EXE and FIXING.DAT.');
  }
  if (why === 'NotAllowedError' || why === 'SecurityError') {
    return 'DIR8.DAT is there, but the browser will not let the page write it (it is read-only, or the permission ' +
           'was refused), and the fixer takes a DIR8.DAT it cannot open for writing as the wrong folder: it ' +
           'changed nothing. Make DIR8.DAT writable (copies from a CD often are not) and run again.';
  }
  if (why === 'TypeMismatchError' && (ran.links || []).some((name) => dosUpper(name) === kInfoName)) {
    return 'DIR8.DAT ' + where + ' is a link, not the magazine’s file, so the fixer changed nothing.' +
           kLinkReason;
  }
  if (why === 'TypeMismatchError') {
    return 'DIR8.DAT ' + where + ' is a folder, not the magazine’s file, so the fixer changed nothing.';
  }
  return 'DIR8.DAT could not be opened (' + why + '), so the fixer took this for the wrong folder and changed nothing.';
}

function breakWords(state) {
  if (state === 'both') {
    return 'Stopped by Ctrl-C after “All Done !”: a break is acted on at the next line the fixer writes, ' +
           'and by then both files were patched. Nothing more is needed.';
  }
  if (state === 'info') {
    return 'Stopped by Ctrl-C: DIR8.DAT patched, QUORVA8.EXE unchanged. Run again to patch both.';
  }
  return 'Stopped by Ctrl-C before anything was changed: both unchanged. Run again when you are ready.';
}

// A report: the location's words from the table, the file it was about.
function reportWords(outcome) {
  const location = outcome.report.replace(/^Runtime error \d+ at ([0-9A-F:]+)\.$/, '$1');
  const code = String(outcome.exitCode);
  const words = kReportWords[location];
  const state = fileState(outcome.files.committed);
  const head = 'The fixer stopped with “' + outcome.report + '”';
  if (words === undefined) return head + '. ' + kFileStates[state];
  const failed = outcome.files.failures.length > 0 ? outcome.files.failures[outcome.files.failures.length - 1] : null;
  // "DIR8.DAT or QUORVA8.EXE": the one it was.
  const file = failed && kMagazineNames.includes(dosUpper(failed.name)) ? dosUpper(failed.name) : '';
  const operation = file ? words.operation.replace('DIR8.DAT or QUORVA8.EXE', file) : words.operation;
  const meaning = words.codes[code] || 'code ' + code;
  // The target being patched: QUORVA8.EXE once DIR8.DAT is.
  const target = state === 'none' ? kInfoName : kProgramName;
  const files = words.files[target] || words.files[''];
  return head + ': at ' + location + ' (' + operation + '), ' + meaning + '. ' +
         'The magazine’s files: ' + lowerFirst(files) + (words.advice ? ' What to do: ' + words.advice : '');
}

// The whole of what the page says when a run has ended; `changed`, the
// bytes of each target the run changed (changed_bytes.js), said after
// "All Done" alone, null where not known.
export function outcomeWords(ran, outcome, changed = null) {
  if (outcome.stopped !== undefined) {
    return 'The fixer stopped in this browser before its end (' + outcome.stopped + '). ' +
           'Nothing it had not finished writing was changed.';
  }
  const state = fileState(outcome.files.committed);
  const allDone = isAllDone(outcome);
  let how;
  if (outcome.report !== '') how = reportWords(outcome) + linkWords(ran);
  else if (outcome.exitCode === 255) how = breakWords(state);
  else if (state === 'none') how = wrongDirectoryWords(ran, outcome.files.failures);
  else how = 'All Done: DIR8.DAT and QUORVA8.EXE are patched.' + (changed === null ? '' : ' ' + changedWords(changed));
  return how + ' ' + placeWords(ran, allDone);
}

// The names of a report's run that are links, and why they are not used.
function linkWords(ran) {
  const links = (ran.links || []).map((name) => '“' + name + '”');
  if (links.length === 0) return '';
  return ' ' + links.join(' and ') + (links.length > 1 ? ' are links' : ' is a link') + ' in “' + ran.name +
         '”, not ' + (links.length > 1 ? 'files.' : 'a file.') + kLinkReason;
}
