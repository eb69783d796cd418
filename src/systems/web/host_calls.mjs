// The seam between the program and the page, read from its three sides:
// the calls page_host_web.h declares (web_show_row ...), the host calls
// page_host_web.cc makes for them (Module.host.showRow ...), and the calls
// run.js's `host` object answers (showRow: ...). Each call is the same name
// on every side, without "web_" and in camel case. A call the host lacks
// would fail only once a run reaches it, some of them only after a fault;
// one it answers that nobody makes is a call the two sides no longer agree
// on.
import {parse} from 'acorn';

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

// The keys of the object literal that `const NAME = {...}` holds in the
// module `source`, read by a JavaScript parser: every property, a method's
// name as a value's.
export function objectKeys(source, name) {
  const program = parse(source, {ecmaVersion: 'latest', sourceType: 'module'});
  let found = null;
  const visit = (node) => {
    if (found || node === null || typeof node !== 'object') return;
    if (Array.isArray(node)) return node.forEach(visit);
    if (node.type === 'VariableDeclarator' && node.id.type === 'Identifier' && node.id.name === name &&
        node.init?.type === 'ObjectExpression') {
      found = node.init;
      return;
    }
    for (const key of Object.keys(node)) if (key !== 'loc') visit(node[key]);
  };
  visit(program);
  if (found === null) throw new Error(`no "const ${name} = {...}"`);
  return found.properties.map((p) => {
    if (p.type !== 'Property' || p.computed) throw new Error(`"${name}" has an entry that is not a plain name`);
    return p.key.type === 'Identifier' ? p.key.name : String(p.key.value);
  });
}

// What is wrong with the seam, one line a fault; none when the three agree.
export function hostCallFaults(header, hostSource, runSource) {
  const declared = declaredCalls(header);
  const wanted = declared.map(hostName);
  const made = madeCalls(hostSource);
  const answered = objectKeys(runSource, 'host');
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
