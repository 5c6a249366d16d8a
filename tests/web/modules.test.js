// The page's modules in one order, from the bytes to the screen: the order docs/page.md lists,
// each module of web/ importing only modules before it there, and none importing in a circle.
// Reads the sources alone: it needs no build.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const web = path.join(root, 'web');
// Written into the build's copy of the modules, from the scanner's list of symbols and from the
// practice set's files.
const generated = ['symbols.mjs', 'practice_files.mjs'];

// The modules `text` imports from its own folder, by file name, in the order written: static
// imports and re-exports (over several lines too) and dynamic imports. Packages are left out.
function localImports(text) {
  const found = [];
  const forms = [
    /^\s*(?:import|export)\b[^;]*?\bfrom\s*(['"])\.\/([^'"]+)\1/gm,
    /^\s*import\s*(['"])\.\/([^'"]+)\1/gm,
    /\bimport\(\s*(['"])\.\/([^'"]+)\1\s*\)/g,
  ];
  for (const form of forms) {
    for (const match of text.matchAll(form)) found.push({ at: match.index, name: match[2] });
  }
  return found.sort((a, b) => a.at - b.at).map(({ name }) => name);
}

// The order of the numbered list of modules in the page's document: `N. \`name.mjs\``.
function documentedOrder(markdown) {
  return [...markdown.matchAll(/^\s*\d+\. `([\w.-]+\.mjs)`/gm)].map((match) => match[1]);
}

// A circle of imports among `modules` ({name: [imported...]}), as the names along it, or null.
function importCircle(modules) {
  const state = new Map(); // name: 'open' while its imports are followed, then 'done'
  const trail = [];
  const follow = (name) => {
    if (state.get(name) === 'done') return null;
    if (state.get(name) === 'open') return [...trail.slice(trail.indexOf(name)), name];
    state.set(name, 'open');
    trail.push(name);
    for (const next of modules[name] || []) {
      const circle = follow(next);
      if (circle) return circle;
    }
    trail.pop();
    state.set(name, 'done');
    return null;
  };
  for (const name of Object.keys(modules)) {
    const circle = follow(name);
    if (circle) return circle;
  }
  return null;
}

// What is wrong with `modules` ({name: source text}) held to `order`, in words: none when each
// is listed, imports only modules that exist and come before it, and no circle.
function orderProblems(modules, order, known = []) {
  const problems = [];
  const rank = new Map(order.map((name, k) => [name, k]));
  const imports = {};
  for (const [name, text] of Object.entries(modules)) imports[name] = localImports(text);
  for (const name of Object.keys(modules)) {
    if (!rank.has(name)) problems.push(`${name} is not in the order`);
  }
  for (const name of order) {
    if (!(name in modules) && !known.includes(name)) {
      problems.push(`${name} is in the order but not a module`);
    }
  }
  for (const [name, imported] of Object.entries(imports)) {
    for (const other of imported) {
      if (!(other in modules) && !known.includes(other)) {
        problems.push(`${name} imports ${other}, which is no module`);
      } else if (rank.has(name) && rank.has(other) && rank.get(other) >= rank.get(name)) {
        problems.push(`${name} imports ${other}, which comes after it`);
      }
    }
  }
  const circle = importCircle(imports);
  if (circle) problems.push(`a circle of imports: ${circle.join(' -> ')}`);
  return problems;
}

test('the rule finds each import and each way a module breaks the order', () => {
  const cases = [
    {
      what: 'imports in every form, over several lines, packages left out',
      modules: {
        'a.mjs': '',
        'b.mjs': "import { x } from './a.mjs';",
        'c.mjs': [
          "import {\n  y,\n  z,\n} from './b.mjs';",
          "export { w } from './a.mjs';",
          "import './a.mjs';",
          "const later = () => import('./b.mjs');",
          "import { EditorState } from '@codemirror/state';",
          "// a comment that says from './d.mjs' is no import",
        ].join('\n'),
      },
      order: ['a.mjs', 'b.mjs', 'c.mjs'],
      imports: { 'a.mjs': [], 'b.mjs': ['a.mjs'], 'c.mjs': ['b.mjs', 'a.mjs', 'a.mjs', 'b.mjs'] },
      problems: [],
    },
    {
      what: 'an import of a module below',
      modules: { 'a.mjs': "import { f } from './b.mjs';", 'b.mjs': '' },
      order: ['a.mjs', 'b.mjs'],
      problems: ['a.mjs imports b.mjs, which comes after it'],
    },
    {
      what: 'a circle of three',
      modules: {
        'a.mjs': "import { f } from './c.mjs';",
        'b.mjs': "import { g } from './a.mjs';",
        'c.mjs': "import { h } from './b.mjs';",
      },
      order: ['a.mjs', 'b.mjs', 'c.mjs'],
      problems: [
        'a.mjs imports c.mjs, which comes after it',
        'a circle of imports: a.mjs -> c.mjs -> b.mjs -> a.mjs',
      ],
    },
    {
      what: 'a module importing itself',
      modules: { 'a.mjs': "export { f } from './a.mjs';" },
      order: ['a.mjs'],
      problems: ['a.mjs imports a.mjs, which comes after it', 'a circle of imports: a.mjs -> a.mjs'],
    },
    {
      what: 'a module left out of the order, one listed that is not there, an import of neither',
      modules: { 'a.mjs': "import { f } from './gone.mjs';", 'new.mjs': '' },
      order: ['a.mjs', 'old.mjs'],
      problems: [
        'new.mjs is not in the order',
        'old.mjs is in the order but not a module',
        'a.mjs imports gone.mjs, which is no module',
      ],
    },
  ];
  for (const { what, modules, order, imports, problems } of cases) {
    if (imports) {
      const found = Object.entries(modules).map(([name, text]) => [name, localImports(text)]);
      assert.deepEqual(Object.fromEntries(found), imports, what);
    }
    assert.deepEqual(orderProblems(modules, order), problems, what);
  }
  const listed = '- text `x.mjs`\n  1. `a.mjs`: one;\n  10. `b.mjs`, two\n2. c.mjs';
  assert.deepEqual(documentedOrder(listed), ['a.mjs', 'b.mjs']);
});

test("every module of web/ imports only modules before it in docs/page.md's order", () => {
  const order = documentedOrder(fs.readFileSync(path.join(root, 'docs/page.md'), 'utf8'));
  const modules = {};
  for (const name of fs.readdirSync(web).filter((file) => file.endsWith('.mjs'))) {
    modules[name] = fs.readFileSync(path.join(web, name), 'utf8');
  }
  assert.ok(Object.keys(modules).length >= 10, 'the page has its modules');
  assert.ok(order.includes('main.mjs'), 'docs/page.md lists the order');
  assert.deepEqual(orderProblems(modules, order, generated), []);
  assert.equal(order.at(-1), 'main.mjs', 'the page starts from the top of the order');
});
