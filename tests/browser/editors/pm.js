// ProseMirror with prosemirror-history bound as its example set-up binds it off macOS: Mod-z,
// Shift-Mod-z and Mod-y. (The view itself cancels Mod-y in any case, bound or not.)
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
      plugins: [history(), keymap({ "Mod-z": undo, "Shift-Mod-z": redo, "Mod-y": redo }), keymap(baseKeymap)],
    }),
  });
  return {
    focus: () => view.focus(),
    text: () => view.state.doc.textContent,
    depths: () => ({ undo: undoDepth(view.state), redo: redoDepth(view.state) }),
  };
}
