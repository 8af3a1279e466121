// Defines window.external in every frame before the page's own scripts run.
// The property can be neither replaced nor deleted, and the object is a
// Proxy so that "addFavorite" resolves in any case while every other name is
// undefined (so calling it throws a TypeError, which shows no dialog).
// The page's scripts cannot reach the message channel: it lives in a world of
// its own (see external-relay.js), and a call is handed over to it as an
// event on the document, dispatched with functions bound now, before a page
// could tamper with them.
(function () {
    'use strict';
    var doc = document;
    var dispatch = EventTarget.prototype.dispatchEvent;
    var MakeEvent = Event;
    var hand = function (name) {
        try {
            dispatch.call(doc, new MakeEvent('tarnel-external-' + name));
        } catch (e) {
        }
    };
    var addFavorite = function addFavorite() {};
    var goNextPage = function goNextPage() { hand('goNextPage'); };
    var gbLastPage = function gbLastPage() { hand('gbLastPage'); };
    var lookup = function (name) {
        if (typeof name !== 'string') {
            return undefined;
        }
        if (name === 'goNextPage') {
            return goNextPage;
        }
        if (name === 'gbLastPage') {
            return gbLastPage;
        }
        return name.toLowerCase() === 'addfavorite' ? addFavorite : undefined;
    };
    var refuse = function () { return false; };
    var external = new Proxy({}, {
        get: function (target, name) { return lookup(name); },
        has: function (target, name) { return lookup(name) !== undefined; },
        set: refuse,
        defineProperty: refuse,
        deleteProperty: refuse,
        preventExtensions: refuse,
        setPrototypeOf: refuse
    });
    try {
        Object.defineProperty(window, 'external', {
            value: external, writable: false, configurable: false, enumerable: true
        });
    } catch (e) {
    }
})();
