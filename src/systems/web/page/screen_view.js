// The PC's text screen in the page: #screen holds one element per row, in
// order, whose text is exactly the row's characters (code page 437 shown as
// Unicode, trailing blanks included), so that it can be read, selected and
// copied. Each run of cells in one attribute is a span whose classes give
// its colours (page.css holds the VGA palette) and blink. A row of blanks
// alone is hidden from screen readers, which read the run's lines and not
// rows of nothing. The cursor is the PC's: an underline in the colour of the
// character under it, blinking.

export class ScreenView {
  constructor(screen, cursor, flash) {
    this.screen = screen;
    this.cursor = cursor;
    this.flash = flash;
    this.rows = [];
    this.cols = 0;
    this.audio = null;
    ScreenView.measureFont(screen);
    // The VGA's glyphs asked for at once, not when the first row is drawn,
    // and the advance measured again once they are here (the same, unless
    // the fallback before them was another font).
    document.fonts.load(ScreenView.kFont).then(() => ScreenView.measureFont(screen), () => {});
  }

  // The advance of the font the screen got, over its size, for page.css to
  // size the font to the cells: a change of the font's size alone, which
  // moves nothing on the page.
  static measureFont(screen) {
    const probe = document.createElement('span');
    probe.setAttribute('aria-hidden', 'true');
    probe.className = 'font-probe';
    probe.textContent = '0'.repeat(80);
    screen.append(probe);
    const advance = probe.getBoundingClientRect().width / 80 / 100;
    probe.remove();
    if (advance > 0.3 && advance < 1) document.documentElement.style.setProperty('--advance', String(advance));
  }

  // Every cell blank in `attr`, the cursor at the top left.
  reset(cols, rows, attr) {
    this.cols = cols;
    this.rows = [];
    const blank = ' '.repeat(cols);
    const elements = [];
    for (let row = 0; row < rows; ++row) {
      const element = document.createElement('div');
      element.className = 'row';
      element.setAttribute('aria-hidden', 'true');
      element.append(ScreenView.run(blank, attr));
      elements.push(element);
      this.rows.push(element);
    }
    this.screen.replaceChildren(...elements);
    this.showCursor(1, 1, attr);
  }

  static run(text, attr) {
    const span = document.createElement('span');
    span.className = ScreenView.classes(attr);
    span.textContent = text;
    return span;
  }

  // Foreground bits 0-3, background 4-6, blink 7.
  static classes(attr) {
    return 'f' + (attr & 15) + ' b' + ((attr >> 4) & 7) + (attr & 128 ? ' blink' : '');
  }

  // `glyphs`: the row's characters as UTF-16 code units; `attrs`: theirs.
  // A row whose runs keep their attributes (a statement adds a character to
  // a run, as the rule's 80 do) has only its text changed: most statements
  // make no element at all.
  showRow(row, glyphs, attrs) {
    const runs = [];
    for (let from = 0; from < glyphs.length;) {
      let to = from + 1;
      while (to < glyphs.length && attrs[to] === attrs[from]) ++to;
      runs.push({text: String.fromCharCode.apply(null, glyphs.subarray(from, to)), attr: attrs[from]});
      from = to;
    }
    const element = this.rows[row - 1];
    const spans = element.children;
    if (spans.length === runs.length &&
        runs.every((run, i) => spans[i].className === ScreenView.classes(run.attr))) {
      runs.forEach((run, i) => {
        const text = spans[i].firstChild;
        if (text.data !== run.text) text.data = run.text;
      });
    } else {
      element.replaceChildren(...runs.map((run) => ScreenView.run(run.text, run.attr)));
    }
    if (/^ *$/.test(element.textContent)) element.setAttribute('aria-hidden', 'true');
    else element.removeAttribute('aria-hidden');
  }

  showCursor(col, row, attr) {
    this.cursor.style.setProperty('--col', col - 1);
    this.cursor.style.setProperty('--at-row', row - 1);
    this.cursor.className = 'cursor f' + (attr & 15);
  }

  // The bell: a short tone like the PC speaker's, and a flash of the screen
  // for a tab whose sound is off.
  ring(times) {
    if (times <= 0) return;
    this.flash.classList.remove('ringing');
    void this.flash.offsetWidth;  // so that the animation starts again
    this.flash.classList.add('ringing');
    const audio = this.audioContext();
    if (audio === null) return;
    for (let i = 0; i < times; ++i) {
      const start = audio.currentTime + i * ScreenView.kBellSeconds * 1.5;
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = ScreenView.kBellHertz;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start(start);
      tone.stop(start + ScreenView.kBellSeconds);
    }
  }

  // Made, or woken, from a click, where browsers allow sound to start.
  audioContext() {
    if (this.audio === null && typeof AudioContext === 'function') {
      try {
        this.audio = new AudioContext();
      } catch (e) {
        return null;
      }
    }
    if (this.audio !== null && this.audio.state === 'suspended') this.audio.resume().catch(() => {});
    return this.audio;
  }
}

ScreenView.kFont = '16px "PC VGA 9x16"';  // page.css's @font-face
ScreenView.kBellHertz = 896;  // the PC's beep: 1,193,182 Hz / 1,331
ScreenView.kBellSeconds = 0.15;
