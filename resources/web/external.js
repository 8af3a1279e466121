// Defines window.external in every frame before the page's own scripts run.
// The property can be neither replaced nor deleted, and the object is a
// Proxy so that "addFavorite" resolves in any case while every other name is
// undefined (so calling it throws a TypeError, which shows no dialog). The
// channel's postMessage is bound now, before a page could tamper with it.
(function () {
    'use strict';
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.tarnelExternal;
    if (!channel) {
        return;
    }
    var post = channel.postMessage.bind(channel);
    var addFavorite = function addFavorite() {};
    var goNextPage = function goNextPage() { post('goNextPage'); };
    var gbLastPage = function gbLastPage() { post('gbLastPage'); };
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
