// Runs in every frame in a world of its own, the only one with the message
// channel behind window.external, and passes the calls on to the browser.
// Every message costs the browser's interface thread work, so a page calling
// in a loop must not reach it with every call: a name already waiting to be
// sent is not queued again, and messages leave at most one per kGapMs. The
// first call after a quiet spell is sent at once.
(function () {
    'use strict';
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.tarnelExternal;
    if (!channel) {
        return;
    }
    var kGapMs = 50;
    var waiting = [];
    var timer = 0;
    var last = -Infinity;
    var send = function () {
        timer = 0;
        last = performance.now();
        channel.postMessage(waiting.shift());
        if (waiting.length) {
            timer = setTimeout(send, kGapMs);
        }
    };
    var call = function (name) {
        if (waiting.indexOf(name) >= 0) {
            return;
        }
        waiting.push(name);
        if (timer) {
            return;
        }
        var wait = last + kGapMs - performance.now();
        if (wait <= 0) {
            send();
        } else {
            timer = setTimeout(send, wait);
        }
    };
    ['goNextPage', 'gbLastPage', 'leaveGuard', 'formInput'].forEach(function (name) {
        window.addEventListener('tarnel-external-' + name, function () { call(name); }, true);
    });
})();
