// Type declarations for the Orvanta desktop shell's page API (docs/page-api.md).
// A page is in the shell when window.__ovInvoke is a function; in a browser tab it is absent.
// A global declaration file: a triple-slash reference or "files" in tsconfig.json brings every
// name here into a project, for TypeScript and for JSDoc in checked JavaScript alike.
// The list of operations is checked against docs/page-api.md's table by a unit test, and this
// file compiles under `tsc --strict` together with the snippets of docs/page-guide.md (ctest
// docs.typescript).

/** The operations this shell offers; a page's own grants decide which of them it may call. */
type OrvantaOperation =
// operations:begin
  | "app.name"
  | "app.version"
  | "app.identifier"
  | "app.toolkit_version"
  | "app.package_kind"
  | "app.supports_multiple_windows"
  | "event.emit"
  | "event.emit_to"
  | "event.listen"
  | "event.unlisten"
  | "image.from_rgba"
  | "image.from_bytes"
  | "image.from_path"
  | "image.rgba"
  | "image.size"
  | "menu.create"
  | "menu.create_default"
  | "menu.append"
  | "menu.prepend"
  | "menu.insert"
  | "menu.remove"
  | "menu.remove_at"
  | "menu.items"
  | "menu.get"
  | "menu.popup"
  | "menu.set_as_app_menu"
  | "menu.set_as_window_menu"
  | "menu.set_as_windows_menu"
  | "menu.set_as_help_menu"
  | "menu.text"
  | "menu.set_text"
  | "menu.is_enabled"
  | "menu.set_enabled"
  | "menu.is_checked"
  | "menu.set_checked"
  | "menu.accelerator"
  | "menu.set_accelerator"
  | "menu.set_icon"
  | "path.resolve_directory"
  | "path.resolve"
  | "path.normalize"
  | "path.join"
  | "path.dirname"
  | "path.basename"
  | "path.extname"
  | "path.is_absolute"
  | "resource.close"
  | "tray.create"
  | "tray.get"
  | "tray.remove"
  | "tray.set_icon"
  | "tray.set_icon_as_template"
  | "tray.set_menu"
  | "tray.set_show_menu_on_left_click"
  | "tray.set_temp_dir_path"
  | "tray.set_title"
  | "tray.set_tooltip"
  | "tray.set_visible"
  | "webview.list"
  | "webview.position"
  | "webview.size"
  | "window.list"
  | "window.title"
  | "window.theme"
  | "window.inner_position"
  | "window.outer_position"
  | "window.inner_size"
  | "window.outer_size"
  | "window.scale_factor"
  | "window.cursor_position"
  | "window.current_monitor"
  | "window.primary_monitor"
  | "window.available_monitors"
  | "window.monitor_from_point"
  | "window.is_always_on_top"
  | "window.is_closable"
  | "window.is_decorated"
  | "window.is_enabled"
  | "window.is_focused"
  | "window.is_fullscreen"
  | "window.is_maximizable"
  | "window.is_maximized"
  | "window.is_minimizable"
  | "window.is_minimized"
  | "window.is_resizable"
  | "window.is_visible"
  | "window.toggle_maximize"
  | "window.close"
  | "window.set_title"
  | "window.set_size"
  | "opener.open_url"
  | "shell.open"
  | "deep_link.current"
// operations:end
  ;

/** Why a call was not carried out (Error.code). */
type OrvantaErrorCode = "not-allowed" | "invalid-argument" | "validation" | "failed";

interface OrvantaError extends Error {
  code: OrvantaErrorCode;
}

/** window.__ovInvoke: the call, and the page API's version as a property of it. */
interface OrvantaInvoke {
  (operation: OrvantaOperation, args?: Record<string, unknown> | null): Promise<unknown>;
  /**
   * The page API's version (docs/page-api.md, "Versions"): 2 in this shell; undefined in a
   * shell of version 1, so read it as `apiVersion ?? 1`.
   */
  readonly apiVersion?: number; // 2
}

/** The detail of an "orvanta:event" DOM event on window: one event for one of the document's listeners. */
interface OrvantaEventDetail<Payload = unknown> {
  /** The event's name, as given to event.listen. */
  event: string;
  /** The listener number event.listen answered. */
  id: number;
  payload: Payload;
}

/**
 * Calls the host. Resolves with the operation's JSON result (null where there is nothing
 * to say); rejects with an OrvantaError. Present in every document of the shell's window,
 * undefined in a browser tab. Also reachable as window.__ovInvoke.
 */
declare var __ovInvoke: OrvantaInvoke | undefined;
/** true in the top-level documents of the shell's window. */
declare var __OV_DESKTOP__: true | undefined;
/** Opens an https, mailto:, tel: or whatsapp: address in the system's handler (top-level documents). */
declare var __ovOpenExternal: ((url: string) => void) | undefined;
interface WindowEventMap {
  "orvanta:event": CustomEvent<OrvantaEventDetail>;
}
