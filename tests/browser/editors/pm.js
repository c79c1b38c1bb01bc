// ProseMirror with prosemirror-history bound to Mod-z and Shift-Mod-z only, as its own example
// set-up does on macOS: Control+Y is not the editor's, so the shell's fallback has to serve it.
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { schema } from "prosemirror-schema-basic";
import { history, undo, redo, undoDepth, redoDepth } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import { baseKeymap } from "prosemirror-commands";

export function create(parent) {
  const view = new EditorView(parent, {
    state: EditorState.create({
      schema,
      plugins: [history(), keymap({ "Mod-z": undo, "Shift-Mod-z": redo }), keymap(baseKeymap)],
    }),
  });
  return {
    focus: () => view.focus(),
    text: () => view.state.doc.textContent,
    depths: () => ({ undo: undoDepth(view.state), redo: redoDepth(view.state) }),
  };
}
