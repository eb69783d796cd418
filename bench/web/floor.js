'use strict';
// The floor of the web page's benchmark, in the page in place of its
// scripts: the same file calls the fixer's run makes, in plain JavaScript,
// on the origin-private directory ?opfs=NAME, then the final screen's 25
// rows put in #screen at once. No program, no screen model, no drawing
// statement by statement: what no fixer in this page can do without.
(async () => {
  const kBlocks = [['DIR8.DAT', 778849, 62424], ['DIR8.DAT', 841273, 44636], ['DIR8.DAT', 900655, 768],
                   ['QUORVA8.EXE', 0, 27910]];
  const name = new URLSearchParams(location.search).get('opfs');
  const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
  const open = async (file) => {
    const handle = await dir.getFileHandle(file);
    if (await handle.queryPermission({mode: 'readwrite'}) !== 'granted') throw new Error('refused');
    return handle;
  };
  const patch = await open('FIXING.DAT');
  if ((await patch.getFile()).size < 135759) throw new Error('short');
  let at = 21;
  let target = null;
  let writable = null;
  for (const [file, position, length] of kBlocks) {
    if (target === null || target.name !== file) {
      if (writable !== null) await writable.close();
      target = await open(file);
      writable = null;
    }
    const bytes = await (await patch.getFile()).slice(at, at + length).arrayBuffer();
    at += length;
    if (writable === null) writable = await target.createWritable({keepExistingData: true});
    await writable.write({type: 'write', position, data: bytes});
  }
  await writable.close();
  const rows = [
    '        \u25a0 Quorvane Magazine Issue 8 Fixer - [QRV-VLK / October 1994] \u25a0',
    '\u2500'.repeat(80), '',
    'This little code has to be ran into the directory containing your Quorvane Issue',
    'eight. It\'ll fix the bug in the GUS-Support and a few other here and there...', '',
    ' '.repeat(39) + 'Happy Reading... [Quorvane-Velkran]', '', 'All Done !'];
  while (rows.length < 25) rows.push('');
  const screen = document.getElementById('screen');
  screen.replaceChildren(...rows.map((text) => {
    const row = document.createElement('div');
    row.textContent = text.padEnd(80, ' ');
    return row;
  }));
})();
