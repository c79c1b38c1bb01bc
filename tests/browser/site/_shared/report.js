// Shared by every stand-in page: tells the test server what the page saw, and lets a
// test steer the top-level page through a small command channel.
(function () {
  "use strict";

  // Reports travel as separate requests and may arrive out of order: n (per page) and t
  // (ms since the page started) give their real order.
  let sent = 0;

  function report(kind, data) {
    const params = new URLSearchParams({
      kind: kind, page: location.href, n: ++sent, t: Math.round(performance.now()),
    });
    for (const [key, value] of Object.entries(data || {})) params.append(key, String(value));
    // keepalive: a report sent just before the page is left must still arrive
    return fetch("/__report?" + params.toString(), { keepalive: true, cache: "no-store" })
      .catch(() => {});
  }

  // Where the page's interactive elements are, in CSS pixels, so a test can click them
  // with a real pointer event (a script's click() lacks the user gesture).
  function layout() {
    const boxes = {};
    for (const el of document.querySelectorAll("[id]")) {
      const r = el.getBoundingClientRect();
      if (r.width > 0 && r.height > 0) boxes[el.id] = [r.left, r.top, r.width, r.height].map(Math.round);
    }
    return JSON.stringify(boxes);
  }

  function view() {
    return {
      title: document.title,
      w: window.innerWidth,
      h: window.innerHeight,
      dpr: window.devicePixelRatio,
      desktop: typeof window.__OV_DESKTOP__,
      framed: window.top !== window,
      layout: layout(),
    };
  }

  window.ovReport = report;
  window.ovLayout = layout;

  window.addEventListener("load", () => {
    report("load", view());
    const auto = new URLSearchParams(location.search).get("auto");
    if (auto) {
      const delay = Number(new URLSearchParams(location.search).get("delay") || 0);
      setTimeout(() => document.getElementById(auto).click(), delay);
    }
  });

  let resizeTimer = 0;
  window.addEventListener("resize", () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => report("resize", view()), 100);
  });

  // Command channel: a long poll that the server answers with a script to run, or with
  // 204 after a few seconds. Only top-level pages listen, so a frame never steals one.
  async function poll() {
    for (;;) {
      try {
        const response = await fetch("/__command", { cache: "no-store" });
        if (response.status === 200) {
          const command = await response.json();
          let result;
          try {
            result = String(await new Function(command.js)());
          } catch (e) {
            result = "error: " + e;
          }
          await report("command-done", { id: command.id, result: result });
        }
      } catch (e) {
        await new Promise((resolve) => setTimeout(resolve, 500));
      }
    }
  }
  if (window.top === window) window.addEventListener("load", () => poll());
})();
