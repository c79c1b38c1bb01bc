// CodeMirror 6 with the history key map of @codemirror/commands (Mod-z, Mod-Shift-z, Mod-y).
import { EditorState } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { history, historyKeymap, defaultKeymap, undoDepth, redoDepth } from "@codemirror/commands";

export function create(parent) {
  const view = new EditorView({
    state: EditorState.create({ doc: "", extensions: [history(), keymap.of([...historyKeymap, ...defaultKeymap])] }),
    parent,
  });
  return {
    focus: () => view.focus(),
    text: () => view.state.doc.toString(),
    depths: () => ({ undo: undoDepth(view.state), redo: redoDepth(view.state) }),
  };
}
