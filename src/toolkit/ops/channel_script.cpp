#include "toolkit/ops/channel_script.h"

#include "common/json_string.h"

namespace orvanta::toolkit::ops {

std::string channel_base(std::string_view channel_scheme) {
    return std::string(channel_scheme) + "://" + std::string(CHANNEL_HOST) + "/";
}

std::string channel_script(std::string_view channel_scheme) {
    // The request object and JSON are taken before any page script runs, so that a page that
    // replaces them later still gets honest errors from its own calls.
    std::string script = "(function () {\n  var base = " + json_string_literal(channel_base(channel_scheme)) +
                         ";\n  var name = " + json_string_literal(INVOKE_GLOBAL) + ";\n";
    script += R"JS(  var Request = window.XMLHttpRequest, stringify = JSON.stringify, parse = JSON.parse;
  var encode = window.encodeURIComponent, Promise_ = window.Promise, Error_ = window.Error;
  function failure(code, message) {
    var error = new Error_(message);
    error.code = code;
    return error;
  }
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
      var request = new Request();
      request.open('GET', base + encode(operation) + '?' + encode(text === undefined ? 'null' : text));
      request.onload = function () {
        var reply;
        try {
          reply = parse(request.responseText);
        } catch (e) {
          reject(failure('failed', 'the host sent an unreadable reply'));
          return;
        }
        if (reply && reply.error) {
          reject(failure(reply.error.code, reply.error.message));
        } else {
          resolve(reply ? reply.result : null);
        }
      };
      request.onerror = function () {
        reject(failure('failed', 'the host did not answer'));
      };
      request.send();
    });
  }
  Object.defineProperty(window, name, {value: invoke, writable: false, configurable: false, enumerable: false});
})();)JS";
    return script;
}

}  // namespace orvanta::toolkit::ops
