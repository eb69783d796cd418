// The seam between the program and the page, read from its three sides:
// the calls page_host_web.h declares (web_show_row ...), the host calls
// page_host_web.cc makes for them (Module.host.showRow ...), and the calls
// run.js's `host` object answers (showRow: ...). Each call is the same name
// on every side, without "web_" and in camel case. A call the host lacks
// would fail only once a run reaches it, some of them only after a fault;
// one it answers that nobody makes is a call the two sides no longer agree
// on.

// web_show_row as showRow.
export function hostName(declared) {
  return declared.replace(/^web_/, '').replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
}

// The names of the functions declared in the header's extern "C" block.
export function declaredCalls(header) {
  const block = /extern "C" \{([\s\S]*)\}\s*\/\/ extern "C"/.exec(header);
  if (block === null) throw new Error('no extern "C" block of declarations');
  const text = block[1].replace(/\/\/.*$/gm, '');
  return [...text.matchAll(/\b(web_\w+)\s*\(/g)].map((m) => m[1]);
}

// The host calls the source makes: Module.host.NAME.
export function madeCalls(source) {
  return [...new Set([...source.matchAll(/\bModule\.host\.(\w+)\b/g)].map((m) => m[1]))];
}

// The keys of the object literal after `marker` in `source`, at its own
// level: what stands before a ':' or a method's '(' at the start of an
// entry. Strings, template literals, regular expressions after '=>' are
// not looked into; comments are skipped.
export function objectKeys(source, marker) {
  const at = source.indexOf(marker);
  if (at < 0) throw new Error(`no "${marker}"`);
  let i = source.indexOf('{', at + marker.length - 1);
  const keys = [];
  let depth = 0;
  let entryStart = true;
  for (; i < source.length; ++i) {
    const c = source[i];
    if (c === '/' && source[i + 1] === '/') {
      i = source.indexOf('\n', i);
      continue;
    }
    if (c === '/' && source[i + 1] === '*') {
      i = source.indexOf('*/', i) + 1;
      continue;
    }
    if (c === '\'' || c === '"' || c === '`') {
      for (++i; i < source.length && source[i] !== c; ++i) if (source[i] === '\\') ++i;
      entryStart = false;
      continue;
    }
    if ('{(['.includes(c)) {
      ++depth;
      entryStart = depth === 1;
      continue;
    }
    if ('})]'.includes(c)) {
      if (--depth === 0) return keys;
      continue;
    }
    if (depth === 1 && c === ',') {
      entryStart = true;
      continue;
    }
    if (/\s/.test(c)) continue;
    if (depth === 1 && entryStart) {
      const m = /^(?:async\s+)?([A-Za-z_$][\w$]*)\s*[:(]/.exec(source.slice(i));
      if (m) keys.push(m[1]);
    }
    entryStart = false;
  }
  throw new Error(`"${marker}" is not closed`);
}

// What is wrong with the seam, one line a fault; none when the three agree.
export function hostCallFaults(header, hostSource, runSource) {
  const declared = declaredCalls(header);
  const wanted = declared.map(hostName);
  const made = madeCalls(hostSource);
  const answered = objectKeys(runSource, 'const host = {');
  const faults = [];
  const named = (name) => `${name} (${declared[wanted.indexOf(name)]})`;
  for (const name of wanted) {
    if (!answered.includes(name)) faults.push(`run.js's host does not answer ${named(name)}`);
    if (!made.includes(name)) faults.push(`page_host_web.cc does not ask the host for ${named(name)}`);
  }
  for (const name of answered) {
    if (!wanted.includes(name)) faults.push(`run.js's host answers ${name}, which page_host_web.h does not declare`);
  }
  for (const name of made) {
    if (!wanted.includes(name)) faults.push(`page_host_web.cc asks the host for ${name}, which page_host_web.h does not declare`);
  }
  return faults;
}
