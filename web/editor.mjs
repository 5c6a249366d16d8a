// The page's editor: CodeMirror. Lines are numbered from 0 as the listing numbers them; each
// line's own line end (CR LF, CR or LF) is kept beside the text, new lines taking the source's
// first kind; control characters show as their control pictures, bytes outside UTF-8 as their
// hexadecimal value, a byte order mark by name, tabs as wide as the listing expands them. Three
// layers of marks: the lexical errors, the occurrences of a chosen symbol, and places at line
// ends; the symbol or mark in hand is painted with highlights.
import { ChangeSet, EditorState, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  MatchDecorator,
  ViewPlugin,
  WidgetType,
  drawSelection,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { history, historyKeymap, insertTab, standardKeymap } from '@codemirror/commands';

// Each line's line end, mapped through every change: the lines a change joins lose theirs, the
// line breaks it inserts take `fallback`.
const setEnds = StateEffect.define();
const lineEnds = StateField.define({
  create: () => ({ ends: [], fallback: '\r\n' }),
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setEnds)) value = effect.value;
    if (!tr.docChanged) return value;
    const old = tr.startState.doc;
    const ends = [];
    let next = 0;
    tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
      const first = old.lineAt(fromA).number - 1;
      for (; next < first; ++next) ends.push(value.ends[next]);
      for (let k = 1; k < inserted.lines; ++k) ends.push(value.fallback);
      next = old.lineAt(toA).number - 1;
    });
    for (; next < value.ends.length; ++next) ends.push(value.ends[next]);
    return { ends, fallback: value.fallback };
  },
});

// A surrogate without its pair would be written as U+FFFD: it is shown so at once.
const lone = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const noLoneSurrogates = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged) return tr;
  const fixes = [];
  tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    const text = inserted.toString();
    for (const found of text.matchAll(lone)) {
      fixes.push({ from: fromB + found.index, to: fromB + found.index + 1, insert: '\ufffd' });
    }
  });
  return fixes.length === 0 ? tr : [tr, { changes: fixes, sequential: true }];
});

// A place with nothing to mark (a line end, the end of the text) is shown by a narrow box.
class PlaceWidget extends WidgetType {
  constructor(className) {
    super();
    this.className = className;
  }
  eq(other) {
    return other.className === this.className;
  }
  toDOM() {
    const box = document.createElement('span');
    box.className = `cm-place ${this.className}`;
    return box;
  }
}

const layerNames = ['errors', 'chosen', 'places'];
const setLayer = StateEffect.define();
const layers = layerNames.map((name) =>
  StateField.define({
    create: () => Decoration.none,
    update(set, tr) {
      set = set.map(tr.changes);
      for (const effect of tr.effects) {
        if (effect.is(setLayer) && effect.value.name === name) set = effect.value.set;
      }
      return set;
    },
    // Outside the boxes of special characters, which would hide a mark of the same range.
    provide: (field) => EditorView.outerDecorations.from(field),
  }),
);

// `ranges` ({from, to, className, title}) as a set of marks; an empty range, or one on a line end
// alone, is a place.
function markSet(doc, ranges) {
  const marks = [];
  for (const { from, to, className, title } of ranges) {
    const attributes = title ? { title } : undefined;
    const inLine = to > from && doc.lineAt(from).to > from;
    if (inLine) {
      const end = Math.min(to, doc.length);
      // Inclusive, so that it wraps the box of a special character that spans the same range.
      const mark = Decoration.mark({ class: className, attributes, inclusive: true });
      marks.push(mark.range(from, end));
    } else {
      const widget = new PlaceWidget(className);
      marks.push(Decoration.widget({ widget, side: 1 }).range(Math.min(from, doc.length)));
    }
  }
  return Decoration.set(marks, true);
}

const controlPicture = (code) => String.fromCharCode(code === 127 ? 0x2421 : 0x2400 + code);

function renderSpecial(code, description) {
  const box = document.createElement('span');
  if (code >= 0xf780 && code <= 0xf7ff) {
    const hex = (code - 0xf700).toString(16).toUpperCase();
    box.className = 'cm-raw-byte';
    box.textContent = hex;
    box.title = `byte ${hex} (hexadecimal), not part of a UTF-8 character`;
  } else if (code === 0xfeff) {
    box.className = 'cm-raw-byte cm-bom';
    box.textContent = 'BOM';
    box.title = 'byte order mark (U+FEFF, bytes EF BB BF): the scanner sees three bytes';
  } else {
    box.className = 'cm-control';
    box.textContent = code < 32 || code === 127 ? controlPicture(code) : '\u2022';
    box.title = description || `character ${code}`;
  }
  box.setAttribute('aria-label', box.title);
  return box;
}

// The positions the listing gives the bytes of `text`: each visible byte one, a control character
// none, a tab as many as reach the next position 8k + 1 (the rule the listing expands tabs by).
function listedWidth(text) {
  let taken = 0;
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code === 9) {
      do ++taken;
      while (taken % 8 !== 1);
    } else if (code >= 0xd800 && code <= 0xdbff) {
      taken += 4; // a surrogate pair
      ++i;
    } else if (code >= 32) {
      taken += code < 0x80 || (code >= 0xf780 && code <= 0xf7ff) ? 1 : code < 0x800 ? 2 : 3;
    }
  }
  return taken;
}

// A tab as wide as the listing shows it, so that the characters after it stand where they are
// listed.
class TabWidget extends WidgetType {
  constructor(width) {
    super();
    this.width = width;
  }
  eq(other) {
    return other.width === this.width;
  }
  toDOM() {
    const box = document.createElement('span');
    box.className = 'cm-tab';
    box.textContent = '\t';
    box.style.width = `${this.width}ch`;
    return box;
  }
}

const tabs = new MatchDecorator({
  regexp: /\t/g,
  decoration: (match, view, pos) => {
    const line = view.state.doc.lineAt(pos);
    const before = line.text.slice(0, pos - line.from);
    const width = listedWidth(`${before}\t`) - listedWidth(before);
    return Decoration.replace({ widget: new TabWidget(width) });
  },
});
const listedTabs = ViewPlugin.define((view) => ({
  decorations: tabs.createDeco(view),
  update(update) {
    this.decorations = tabs.updateDeco(update, this.decorations);
  },
}), { decorations: (plugin) => plugin.decorations });

// The symbol or mark in hand is painted with the browser's highlights over the editor's own text,
// not as a decoration: it changes with every move of the pointer, and a decoration would have the
// editor draw and measure its lines again each time. Names of the highlights by kind; a place at
// a line end has no text to paint and is a decoration ('places').
const currentHighlights = { current: 'editor-current', mark: 'editor-mark', literal: 'editor-literal' };

function paintCurrent(view, ranges) {
  const found = {};
  const { from: top, to: bottom } = view.viewport;
  for (const { from, to, kind } of ranges) {
    const start = Math.max(from, top);
    const end = Math.min(to, bottom);
    if (start >= end) continue;
    const range = document.createRange();
    const first = view.domAtPos(start, 1);
    const last = view.domAtPos(end, -1);
    range.setStart(first.node, first.offset);
    range.setEnd(last.node, last.offset);
    (found[kind] ||= []).push(range);
  }
  for (const [kind, name] of Object.entries(currentHighlights)) {
    if (found[kind]) CSS.highlights.set(name, new Highlight(...found[kind]));
    else CSS.highlights.delete(name);
  }
}

// The editor in `parent`. `on` holds the page's callbacks: changed(update) after each change of
// the text, caret(pos) when the cursor moves, pointer(pos or null) as the pointer moves over the
// text, scrolled() when the editor scrolls.
export function createEditor(parent, on) {
  // Tab inserts a tab only once the student has clicked or typed in the source; coming in by
  // Tab, or after Escape, it moves on through the page.
  let editing = false;
  let current = []; // the ranges in hand: {from, to, kind}
  let places = ''; // the places at line ends drawn for them
  let pointerAt = ''; // where on the screen the pointer last moved over the text
  const extensions = [
    // The empty line after a last line end is not listed, so it has no number.
    lineNumbers({
      formatNumber: (n, state) =>
        n > 1 && n === state.doc.lines && state.doc.line(n).length === 0 ? '' : String(n - 1),
    }),
    ...layers,
    highlightSpecialChars({ render: renderSpecial, addSpecialChars: /[\uf780-\uf7ff]/g }),
    listedTabs,
    history(),
    drawSelection(),
    EditorState.tabSize.of(8),
    noLoneSurrogates,
    lineEnds,
    keymap.of([
      { key: 'Tab', run: (view) => editing && insertTab(view) },
      { key: 'Escape', run: () => ((editing = false), false) },
      ...standardKeymap,
      ...historyKeymap,
    ]),
    EditorView.contentAttributes.of({
      // Focusable in axe's terms too, so that the scroller it is in counts as reachable by keys.
      tabindex: '0',
      'aria-label': 'Source',
      'aria-describedby': 'editor-help',
      spellcheck: 'false',
      autocapitalize: 'off',
      autocorrect: 'off',
    }),
    EditorView.updateListener.of((update) => {
      if (update.transactions.some((tr) => tr.isUserEvent('input') || tr.isUserEvent('delete'))) {
        editing = true;
      }
      if (update.docChanged) {
        current = current.map(({ from, to, kind }) => ({
          from: update.changes.mapPos(from, 1),
          to: update.changes.mapPos(to, -1),
          kind,
        }));
      }
      // The lines drawn may have changed: the highlights are painted on the new ones.
      if (current.length) paintCurrent(update.view, current);
      if (update.docChanged) on.changed(update);
      if (update.selectionSet) on.caret(update.state.selection.main.head);
    }),
    EditorView.domEventHandlers({
      pointerdown() {
        editing = true;
      },
      blur() {
        editing = false;
      },
      mousemove(event, view) {
        // A move the browser makes up when the page scrolls under a pointer held still is none:
        // what the page scrolled to stays in hand.
        const at = `${event.screenX},${event.screenY}`;
        if (at === pointerAt) return;
        pointerAt = at;
        const found = view.posAndSideAtCoords({ x: event.clientX, y: event.clientY });
        if (!found) return on.pointer(null);
        const line = view.state.doc.lineAt(found.pos);
        const pos = found.assoc < 0 && found.pos > line.from ? found.pos - 1 : found.pos;
        on.pointer(pos < line.to ? pos : null);
      },
      mouseleave() {
        pointerAt = '';
        on.pointer(null);
      },
      scroll() {
        on.scrolled();
      },
    }),
  ];
  const view = new EditorView({ parent, state: EditorState.create({ extensions }) });

  return {
    view,
    ChangeSet,
    // A new text, its line ends and the kind new lines take; without an undo step back.
    setText(text, ends, fallback) {
      view.setState(EditorState.create({ doc: text, extensions }));
      view.dispatch({ effects: setEnds.of({ ends, fallback }) });
    },
    doc: () => view.state.doc,
    ends: () => view.state.field(lineEnds).ends,
    setMarks(name, ranges) {
      view.dispatch({ effects: setLayer.of({ name, set: markSet(view.state.doc, ranges) }) });
    },
    // The ranges in hand ({from, to, kind}: kind 'current', 'mark' or 'literal'), painted at once.
    setCurrent(ranges) {
      const doc = view.state.doc;
      const atLineEnd = ({ from, to }) => !(to > from && doc.lineAt(from).to > from);
      current = ranges.filter((range) => !atLineEnd(range));
      paintCurrent(view, current);
      const placed = ranges
        .filter(atLineEnd)
        .map(({ from, kind }) => ({ from, to: from, className: `cm-${kind}` }));
      const key = JSON.stringify(placed);
      if (key !== places) {
        places = key;
        this.setMarks('places', placed);
      }
    },
    // Scrolls the editor, and nothing around it, so that `pos`..`end` is in view: the middle of
    // the view when it was out of it.
    reveal(pos, end = pos) {
      const scroller = view.scrollDOM;
      const offset = view.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
      const top = offset + view.lineBlockAt(pos).top;
      const bottom = offset + view.lineBlockAt(end).bottom;
      const height = scroller.clientHeight;
      if (top < scroller.scrollTop || bottom > scroller.scrollTop + height) {
        scroller.scrollTop = Math.max(0, (top + Math.min(bottom, top + height)) / 2 - height / 2);
      }
      view.requestMeasure({
        read: () => view.coordsAtPos(pos),
        write: (box) => {
          if (!box) return;
          const frame = scroller.getBoundingClientRect();
          const gutter = view.dom.querySelector('.cm-gutters')?.offsetWidth || 0;
          if (box.left < frame.left + gutter) scroller.scrollLeft -= frame.left + gutter - box.left + 24;
          else if (box.right > frame.right) scroller.scrollLeft += box.right - frame.right + 24;
        },
      });
    },
    setCursor(pos) {
      view.focus();
      view.dispatch({
        selection: { anchor: pos },
        effects: EditorView.scrollIntoView(pos, { y: 'center', x: 'nearest' }),
      });
    },
    // The first line (from 0) at the top of the editor's view, and a scroll that puts `line` there.
    topLine() {
      const top = view.scrollDOM.getBoundingClientRect().top;
      const block = view.lineBlockAtHeight(top - view.documentTop + 1);
      return view.state.doc.lineAt(block.from).number - 1;
    },
    scrollToLine(line) {
      const doc = view.state.doc;
      const scroller = view.scrollDOM;
      const offset = view.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
      const pos = doc.line(Math.min(doc.lines, line + 1)).from;
      scroller.scrollTop = offset + view.lineBlockAt(pos).top;
    },
  };
}

