// Tells the browser, once, that the top document may ask before it is left
// (a "beforeunload" handler added, set as the property, or given as the body's
// attribute), so that closing its tab asks the page first as leaving it
// would; and, once, that the person typed into one of its forms. Runs in the page's world before its scripts; the word reaches the
// browser as an event on the document, as window.external's calls do.
(function () {
    'use strict';
    if (window !== window.top) {
        return;
    }
    var doc = document;
    var dispatch = EventTarget.prototype.dispatchEvent;
    var MakeEvent = Event;
    var told = false;
    var tell = function () {
        if (told) {
            return;
        }
        told = true;
        try {
            dispatch.call(doc, new MakeEvent('tarnel-external-leaveGuard'));
        } catch (e) {
        }
    };
    var add = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type) {
        // Called bare (addEventListener(…)), a strict function gets no
        // receiver where the engine's own takes the window.
        var target = this === undefined || this === null ? window : this;
        if (target === window && String(type).toLowerCase() === 'beforeunload') {
            tell();
        }
        return add.apply(target, arguments);
    };
    var owner = window;
    var property;
    while (owner && !(property = Object.getOwnPropertyDescriptor(owner, 'onbeforeunload'))) {
        owner = Object.getPrototypeOf(owner);
    }
    if (property && property.set && property.configurable) {
        try {
            Object.defineProperty(window, 'onbeforeunload', {
                get: function () { return property.get.call(this); },
                set: function (value) {
                    if (value) {
                        tell();
                    }
                    property.set.call(this, value);
                },
                configurable: true,
                enumerable: property.enumerable
            });
        } catch (e) {
        }
    }
    // A handler given as the body's attribute is set without the property.
    var look = function () {
        try {
            if ((property && property.get && property.get.call(window)) ||
                (doc.body && doc.body.hasAttribute('onbeforeunload'))) {
                tell();
            }
        } catch (e) {
        }
    };
    // Typing into a form of the page: a page holding unsent input never
    // sleeps.
    var typed = false;
    add.call(doc, 'input', function (event) {
        if (typed || !event.isTrusted) {
            return;
        }
        typed = true;
        try {
            dispatch.call(doc, new MakeEvent('tarnel-external-formInput'));
        } catch (e) {
        }
    }, true);
    add.call(doc, 'DOMContentLoaded', look, true);
    add.call(window, 'load', look, true);
})();
