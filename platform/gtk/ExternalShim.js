// window.external for every document of a view, made before any script of the document runs
// (so it captures the browser's own request object and helpers before a page can replace them).
// Each method turns every argument into a text, sends the call synchronously to the client and
// turns the reply back into a value.
//
// The file is one function expression; the view calls it with its table of methods, as
// [[name, argument count], ...], and the address calls are sent to.
(function (methods, endpoint) {
    'use strict';
    var Request = window.XMLHttpRequest;
    if (!Request) return;
    var proto = Request.prototype;
    var open = proto.open, send = proto.send, setHeader = proto.setRequestHeader;
    var statusOf = Object.getOwnPropertyDescriptor(proto, 'status').get;
    var replyOf = Object.getOwnPropertyDescriptor(proto, 'responseText').get;
    var urlOf = Object.getOwnPropertyDescriptor(Document.prototype, 'URL').get;
    var baseOf = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;
    var apply = Reflect.apply, toText = String, toNumber = Number, encode = encodeURIComponent;
    var slice = String.prototype.slice, replace = String.prototype.replace;
    var wellFormed = String.prototype.toWellFormed;
    var loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
    var doc = document;

    function text(value) {
        var kind = typeof value;
        if (kind === 'string') return value;
        if (value === undefined || value === null || kind === 'symbol' || kind === 'function') return '';
        try { return toText(value); } catch (e) { return ''; }
    }
    function field(name, value) {
        value = wellFormed ? apply(wellFormed, value, []) : apply(replace, value, [loneSurrogate, '\uFFFD']);
        return name + '=' + encode(value);
    }
    function pageUrl() {
        var url = text(apply(urlOf, doc, []));
        // A document made by its parent (about:blank, about:srcdoc) speaks for its parent's address.
        if (apply(slice, url, [0, 6]) === 'about:') url = text(apply(baseOf, doc, []));
        return url;
    }
    function call(method, count, args) {
        var body = field('m', method) + '&' + field('u', pageUrl());
        for (var i = 0; i < count; i++) body += '&' + field('a', text(args[i]));
        var request = new Request();
        try {
            apply(open, request, ['POST', endpoint, false]);
            apply(setHeader, request, ['Content-Type', 'text/plain;charset=UTF-8']);
            apply(send, request, [body]);
        } catch (e) {
            return undefined;
        }
        if (apply(statusOf, request, []) !== 200) return undefined;
        var reply = text(apply(replyOf, request, []));
        var kind = apply(slice, reply, [0, 1]), rest = apply(slice, reply, [1]);
        if (kind === 's') return rest;
        if (kind === 'i') return toNumber(rest);
        if (kind === 'b') return rest === '1';
        return undefined;
    }
    function method(name, count) {
        return function () { return call(name, count, arguments); };
    }
    var external = {};
    for (var i = 0; i < methods.length; i++) external[methods[i][0]] = method(methods[i][0], methods[i][1]);
    Object.freeze(external);
    try {
        Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });
    } catch (e) {
        window.external = external;
    }
})
