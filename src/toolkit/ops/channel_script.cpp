/*
 * Builds the two JavaScript sources that carry a page's calls to the host and bring replies and
 * events back. A call starts in the page's world as a numbered promise, crosses to the shell's
 * world as a DOM event, and leaves as a request under the document's token; its reply returns the
 * same way and settles the promise. The first call also opens the document: a fresh token, then
 * the hold, then the event poll, then the call itself. The C++ only joins text and fixes constants
 * when a script is made, so the running state lives in JavaScript variables, one set per document.
 */
#include "toolkit/ops/channel_script.h"

#include "common/json_string.h"
#include "permissions/operations.h"
#include "toolkit/ops/documents.h"

namespace orvanta::toolkit::ops {
namespace {

// The DOM events the two worlds speak through, on the document.
constexpr std::string_view CALL_EVENT = "orvanta:channel-call";    // page -> shell: [id, operation, args]
// The receiver cuts at the first space, so "7 {...}" settles call 7 with the rest as JSON. An id
// must therefore hold no space, which the decimal counter in the page's script guarantees.
constexpr std::string_view REPLY_EVENT = "orvanta:channel-reply";  // shell -> page: "<id> <reply JSON>"
constexpr std::string_view EVENT_EVENT = "orvanta:channel-event";  // shell -> page: an event's detail

// Both scripts take the names from here, since a call or reply is lost if the two worlds disagree
// on one. The text is a whole var statement of its own, so the statement before it must already
// have ended with a semicolon.
std::string event_names() {
    return "  var CALL = " + json_string_literal(CALL_EVENT) + ", REPLY = " + json_string_literal(REPLY_EVENT) +
           ", EVENT = " + json_string_literal(EVENT_EVENT) + ";\n";
}

}  // namespace

std::string channel_base(std::string_view channel_scheme) {
    return std::string(channel_scheme) + "://" + std::string(CHANNEL_HOST) + "/";
}

// The fixed part of an address is what the relay reports as MAX - ROOM. With a three-letter scheme
// the base is 10 characters, so 10 + 32 + 2 = 44 are taken and 2097152 - 44 = 2097108 remain.
// Changing the address layout or the token length means changing this sum too.
std::size_t call_room(std::string_view channel_scheme) {
    // the base, the token, the "/" after it and the "?" before the arguments
    return MAX_CALL_ADDRESS - channel_base(channel_scheme).size() - DOCUMENT_TOKEN_LENGTH - 2;
}

// The returned function files its promise's resolve and reject under a counter value, and the
// reply listener finds them by that id. The public event name is written out here and declared
// again as PAGE_EVENT_TYPE in events.h, so the two must be changed together.
std::string channel_script() {
    // Everything the primitive uses is taken before any page script runs, so that a page
    // that replaces it later still gets honest answers to its own calls.
    std::string script = "(function () {\n  var name = " + json_string_literal(INVOKE_GLOBAL) +
                         ", PUBLIC = " + json_string_literal("orvanta:event") +
                         ", VERSION = " + std::to_string(permissions::PAGE_API_VERSION) + ";\n" + event_names();
    // The pair is filed in pending before the call is dispatched, because the relay can answer a
    // refused or oversized call synchronously, inside that dispatch. An entry is deleted before it
    // is settled, so a second reply with the same id is ignored, and pending has no prototype, so
    // an id such as "constructor" finds nothing. Arguments are turned into JSON first and then
    // sent as a text inside the list: invoke('x', {a: 1}) sends ["1","x","{\"a\":1}"]. Arguments
    // that stringify to undefined, such as a function, travel as null.
    script += R"JS(  var apply = Reflect.apply, listen = EventTarget.prototype.addEventListener;
  var dispatch = EventTarget.prototype.dispatchEvent, CustomEvent_ = window.CustomEvent;
  var stringify = JSON.stringify, parse = JSON.parse, indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice, String_ = String, Promise_ = window.Promise, Error_ = window.Error;
  var doc = document, pending = Object.create(null), next = 0;
  function failure(code, message) {
    var error = new Error_(message);
    error.code = code;
    return error;
  }
  apply(listen, doc, [REPLY, function (event) {
    var text = event.detail;
    if (typeof text !== 'string') return;
    var space = apply(indexOf, text, [' ']);
    var id = apply(slice, text, [0, space]), entry = pending[id];
    if (space < 0 || !entry) return;
    delete pending[id];
    var reply;
    try {
      reply = parse(apply(slice, text, [space + 1]));
    } catch (e) {
      entry[1](failure('failed', 'the host sent an unreadable reply'));
      return;
    }
    if (reply && reply.error) {
      entry[1](failure(reply.error.code, reply.error.message));
    } else {
      entry[0](reply ? reply.result : null);
    }
  }, true]);
  apply(listen, doc, [EVENT, function (event) {
    var detail;
    try {
      detail = parse(event.detail);
    } catch (e) {
      return;
    }
    apply(dispatch, window, [new CustomEvent_(PUBLIC, {detail: detail})]);
  }, true]);
  function invoke(operation, args) {
    return new Promise_(function (resolve, reject) {
      if (typeof operation !== 'string') {
        reject(failure('invalid-argument', 'the operation must be a text'));
        return;
      }
      var text;
      try {
        text = stringify(args === undefined ? null : args);
      } catch (e) {
        reject(failure('invalid-argument', 'the arguments cannot be written as JSON'));
        return;
      }
      var id = String_(++next);
      pending[id] = [resolve, reject];
      apply(dispatch, doc, [new CustomEvent_(CALL, {detail: stringify([id, operation, text === undefined ? 'null' : text])})]);
    });
  }
  Object.defineProperty(invoke, 'apiVersion', {value: VERSION, writable: false, configurable: false, enumerable: true});
  Object.defineProperty(window, name, {value: invoke, writable: false, configurable: false, enumerable: false});
})();)JS";
    return script;
}

namespace {

// The relay's state: the document's token, its hold and its event poll.
std::string_view world_state() {
    // token names the current document and opened is the promise of its opening; they are reset
    // together, and the next call then opens anew. holding and polling are the requests in flight,
    // or null. subtle is missing outside a secure context, which makes the relay refuse every
    // call. key caches the promise of the imported key, so the import happens once.
    return R"JS(  var token = null, serial = 0, opened = null, holding = null, polling = null, gone = false;
  var subtle = window.crypto && crypto.subtle, key = null, lastHold = 0;
)JS";
}

// Random tokens, and the proof that a hold comes from this world: the page's world has no key.
std::string_view world_proof() {
    // The padding zero keeps every byte at two digits (5 becomes "05"), so 16 random bytes always
    // give the 32 characters that DOCUMENT_TOKEN_LENGTH promises and call_room counts on.
    return R"JS(  function fresh() {
    var bytes = new Uint8Array(16), text = '';
    crypto.getRandomValues(bytes);
    for (var i = 0; i < bytes.length; i++) text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return text;
  }
  function hex(buffer) {
    var bytes = new Uint8Array(buffer), text = '';
    for (var i = 0; i < bytes.length; i++) text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return text;
  }
  // A hold carries the proof that this world sent it: the page's world has no key.
  function prove(text) {
    var encoder = new TextEncoder();
    if (!key) key = subtle.importKey('raw', encoder.encode(KEY), {name: 'HMAC', hash: 'SHA-256'}, false, ['sign']);
    return key.then(function (k) { return subtle.sign('HMAC', k, encoder.encode(text)); }).then(hex);
  }
)JS";
}

// Requests to the host, and the replies handed to the page's world.
std::string_view world_transport() {
    // A null handed to done means that no response came: a network error or an abort. Any response
    // that arrives, whatever its status, is passed on as text. In post the failure handler sits
    // beside done in the same then(), so an exception thrown by done does not call it a second
    // time.
    return R"JS(  function send(document_, path, query, done) {
    var request = new XMLHttpRequest();
    request.open('GET', base + document_ + '/' + path + (query === null ? '' : '?' + query));
    request.onload = function () { done(request.responseText); };
    request.onerror = request.onabort = function () { done(null); };
    request.send();
    return request;
  }
  // A call with its arguments as the body of a POST: fetch(), as the engine gives a scheme of
  // its own no body from XMLHttpRequest. The body goes as bytes, with no type of its own, so
  // that the engine asks the host no CORS question first.
  function post(document_, path, body, done) {
    fetch(base + document_ + '/' + path, {method: 'POST', body: body}).then(function (response) {
      return response.text();
    }).then(done, function () { done(null); });
  }
  function answer(id, text) {
    document.dispatchEvent(new CustomEvent(REPLY, {detail: id + ' ' + text}));
  }
  function refused(operation) {
    return JSON.stringify({error: {code: 'not-allowed', message: 'not allowed: ' + operation}});
  }
)JS";
}

// Opening the document: its hold, kept while the document lives, and its event poll.
std::string_view world_hold() {
    // Callbacks compare their own mine with token, so one left over from an earlier token changes
    // nothing. The promise from hold() settles once the request is sent, not when it is answered,
    // as an answer means the hold has failed. Each new hold raises serial, since the registry
    // takes a document up again only with a higher one. A hold cancelled after more than a second
    // is renewed at once, an earlier one after a second, so repeated window.stop() calls cannot
    // make a tight loop. Calls made together share the opened promise and thus one hold and one
    // poll.
    return R"JS(  function hold(mine) {
    var number = ++serial;
    lastHold = Date.now();
    return prove(mine + '/' + number).then(function (proof) {
      if (gone || token !== mine) return;
      holding = send(mine, HOLD, number + '.' + proof, function (text) {
        holding = null;
        if (gone || token !== mine) return;
        // Answered: the host did not open the document (a bound was met); the next call
        // starts anew. Cancelled while the document lives on (window.stop()): held again.
        if (text !== null) {
          token = opened = null;
        } else {
          setTimeout(function () { if (!gone && token === mine && !holding) hold(mine); },
                     Date.now() - lastHold > 1000 ? 0 : 1000);
        }
      });
    });
  }
  function poll(mine) {
    polling = send(mine, EVENTS, null, function (text) {
      polling = null;
      if (gone || token !== mine) return;
      if (text === null) {
        setTimeout(function () { if (!gone && token === mine && !polling) poll(mine); }, 100);
        return;
      }
      var reply;
      try {
        reply = JSON.parse(text);
      } catch (e) {
        return;
      }
      // An error: the host has no open document of this token any more; the next call
      // opens a new one.
      if (!reply || !Array.isArray(reply.result)) {
        token = opened = null;
        return;
      }
      for (var i = 0; i < reply.result.length; i++) {
        document.dispatchEvent(new CustomEvent(EVENT, {detail: JSON.stringify(reply.result[i])}));
      }
      poll(mine);
    });
  }
  function open() {
    if (opened) return opened;
    var mine = token = fresh();
    serial = 0;
    opened = hold(mine).then(function () {
      if (!gone && token === mine) poll(mine);
      return mine;
    }, function (error) {
      if (token === mine) token = opened = null;
      throw error;
    });
    return opened;
  }
)JS";
}

// The page's calls, relayed to the host as the document's own.
std::string_view world_relay() {
    // Sizes are checked before open(), so an oversized call opens no document. A body is measured
    // in UTF-8 bytes, an address in percent-encoded characters: the 7 characters of {"a":1} count
    // as 17 there. A BODY of 0 selects the address. Every call that passes the shape check gets an
    // answer, even on failure, because its promise would otherwise stay pending.
    return R"JS(  document.addEventListener(CALL, function (event) {
    var call;
    try {
      call = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (!Array.isArray(call) || call.length !== 3 || typeof call[0] !== 'string' || typeof call[1] !== 'string' ||
        typeof call[2] !== 'string') {
      return;
    }
    var id = call[0], operation = call[1], args = call[2];
    // A document that is being left makes no more calls; nor does one outside a secure
    // context, which is never one of the application's own pages.
    if (gone || !subtle) {
      answer(id, refused(operation));
      return;
    }
    var name = encodeURIComponent(operation), query = null, body = null;
    if (BODY) {
      body = new TextEncoder().encode(args);
      if (body.length > BODY) {
        answer(id, JSON.stringify({error: {code: 'invalid-argument', message: 'the call needs a request body of ' +
            body.length + ' bytes, more than the ' + BODY + ' the shell takes'}}));
        return;
      }
    } else {
      query = encodeURIComponent(args);
      if (name.length + query.length > ROOM) {
        answer(id, JSON.stringify({error: {code: 'invalid-argument', message: 'the call needs a request address of ' +
            (MAX - ROOM + name.length + query.length) + ' characters, more than the ' + MAX + ' the engine carries'}}));
        return;
      }
    }
    open().then(function (mine) {
      var done = function (text) {
        answer(id, text !== null ? text : JSON.stringify({error: {code: 'failed', message: 'the host did not answer'}}));
      };
      if (body) {
        post(mine, name, body, done);
      } else {
        send(mine, name, query, done);
      }
    }, function () {
      answer(id, JSON.stringify({error: {code: 'failed', message: 'the channel could not be opened'}}));
    });
  }, true);
)JS";
}

// The document's end and its return from the back-forward cache.
std::string_view world_lifecycle() {
    // gone is set before the aborts because abort() runs the done callbacks at once, and they
    // would otherwise schedule a new hold and poll. On return the old token must be dropped, since
    // the registry refuses one that has gone; nothing is opened until the next call. An ordinary
    // first load also fires pageshow, but with persisted false.
    return R"JS(  // Only the engine's own lifecycle events count: a page can dispatch events of these names
  // too, but not trusted ones, and it cannot reach this world's view of an event.
  window.addEventListener('pagehide', function (event) {
    if (!event.isTrusted) return;
    gone = true;
    if (holding) holding.abort();
    if (polling) polling.abort();
  }, true);
  // Back from the back-forward cache: the host has released the document; it starts anew.
  window.addEventListener('pageshow', function (event) {
    if (!event.isTrusted || !event.persisted || !gone) return;
    gone = false;
    token = opened = null;
  }, true);
)JS";
}

}  // namespace

std::string channel_world_script(std::string_view channel_scheme, std::string_view hold_key, CallCarrier carrier) {
    // Zero doubles as the sign for the address carrier, as the relay only tests whether BODY is
    // non-zero.
    const std::size_t body = carrier == CallCarrier::Body ? MAX_CALL_BODY : 0;
    std::string script = "(function () {\n  var base = " + json_string_literal(channel_base(channel_scheme)) +
                         ", HOLD = " + json_string_literal(HOLD_REQUEST) +
                         ", EVENTS = " + json_string_literal(EVENTS_REQUEST) +
                         ", KEY = " + json_string_literal(hold_key) + ", MAX = " + std::to_string(MAX_CALL_ADDRESS) +
                         ", ROOM = " + std::to_string(call_room(channel_scheme)) +
                         ", BODY = " + std::to_string(body) + ";\n" + event_names();
    // The pieces are fragments of one function body and use each other's variables and functions:
    // world_hold calls prove and send, and world_relay calls open and answer. They only work
    // joined inside the function that the text above opens and the last line closes.
    script.append(world_state());
    script.append(world_proof());
    script.append(world_transport());
    script.append(world_hold());
    script.append(world_relay());
    script.append(world_lifecycle());
    script += "})();";
    return script;
}

}  // namespace orvanta::toolkit::ops
