// CodeMirror 5 with its default key map (Control+Z, Control+Shift+Z and Control+Y on Linux).
import CodeMirror from "codemirror";


export function create(parent) {
  const cm = CodeMirror(parent, { value: "", lineNumbers: false });
  return {
    focus: () => cm.focus(),
    text: () => cm.getValue(),
    depths: () => ({ undo: cm.historySize().undo, redo: cm.historySize().redo }),
  };
}
