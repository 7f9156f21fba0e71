// The demo pages' way into the Talvane client: window.external, when the page is shown in the
// client. In an ordinary browser there is none, and every call answers undefined.
var tlv = {
  has: function (name) {
    try {
      return !!window.external && typeof window.external[name] === 'function';
    } catch (e) {
      return false;
    }
  },
  call: function (name) {
    if (!tlv.has(name)) return undefined;
    try {
      return window.external[name].apply(window.external, Array.prototype.slice.call(arguments, 1));
    } catch (e) {
      return undefined;
    }
  },
  // Shows `text` in the element `id` with the look `kind` ('', 'ok' or 'error').
  say: function (id, text, kind) {
    var element = document.getElementById(id);
    if (!element) return;
    element.textContent = text;
    element.className = 'message' + (kind ? ' ' + kind : '');
  },
  // The value of the page address's query parameter `name`, or ''.
  param: function (name) {
    var match = new RegExp('[?&]' + name + '=([^&#]*)').exec(location.search);
    if (!match) return '';
    try {
      return decodeURIComponent(match[1].replace(/\+/g, ' '));
    } catch (e) {
      return '';
    }
  }
};
