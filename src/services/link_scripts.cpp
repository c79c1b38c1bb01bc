/*
 * Holds two page scripts that turn link clicks into host commands. If both run in one page, a
 * click they both match opens once: the body listener cancels the event first, and the window
 * listener, reached later as the event bubbles, ignores cancelled clicks.
 */
#include "services/link_scripts.h"

namespace orvanta::services {

// element.href is the resolved address, so relative links are tested in full form. The listener
// needs document.body, hence the wait for DOMContentLoaded while the page is still loading.
const std::string_view LINK_SCRIPT_SHELL = R"JS((function () {
  var schemes = ['http://', 'https://', 'mailto:', 'tel:'];
  function takeOver(event) {
    var element = event.target;
    while (element && element.tagName !== 'A') element = element.parentElement;
    if (!element) return;
    var href = element.href;
    if (typeof href !== 'string' || href === '' || element.target !== '_blank') return;
    if (!schemes.some(function (scheme) { return href.indexOf(scheme) === 0; })) return;
    event.preventDefault();
    window.__ovInvoke('shell.open', {url: href}).catch(function () {});
  }
  function attach() {
    if (document.body) document.body.addEventListener('click', takeOver);
  }
  if (document.readyState === 'interactive' || document.readyState === 'complete') {
    attach();
  } else {
    window.addEventListener('DOMContentLoaded', attach);
  }
})();)JS";

// composedPath also finds links inside open shadow trees, where event.target is only the host.
// protocol keeps its colon, so "https:" is compared whole rather than as a prefix.
const std::string_view LINK_SCRIPT_OPENER = R"JS((function () {
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath();
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === 'A') {
        link = path[i];
        break;
      }
    }
    if (!link || typeof link.href !== 'string' || link.href === '') return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var scheme;
    try {
      scheme = new URL(link.href).protocol;
    } catch (e) {
      return;
    }
    if (schemes.indexOf(scheme) < 0) return;
    event.preventDefault();
    window.__ovInvoke('opener.open_url', {url: link.href}).catch(function () {});
  });
})();)JS";

}  // namespace orvanta::services
