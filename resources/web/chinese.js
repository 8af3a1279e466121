// Converts the page's Chinese between simplified and traditional: run in a
// script world of its own, it sends the page's text to the browser in
// batches and puts back what the browser answers, for text the page adds
// later too, and can put the page's own text back. Only text is touched:
// text nodes outside scripts, styles, form fields and editable regions, and
// the title and alt attributes. The browser calls it as
// __tarnelChinese.start(generation), .apply(generation, pairs) and .undo().
(function () {
    'use strict';
    if (window.__tarnelChinese) {
        return;
    }
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.tarnelChinese;
    if (!channel) {
        return;
    }
    // A batch is bounded, so a large page reaches the browser in pieces
    // that it converts one after another off its interface thread.
    var kBatchChars = 65536;
    var kSettleMs = 60;
    var kSkipped = {SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEXTAREA: 1, INPUT: 1, SELECT: 1,
                    OPTION: 1, TEMPLATE: 1, IFRAME: 1, OBJECT: 1, SVG: 0};
    var kAttributes = ['title', 'alt'];
    // A lone surrogate would not survive the way to the browser and back.
    var kLoneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/;
    var kHan = /[\u3400-\u9FFF\uF900-\uFAFF]/;

    var generation = 0;
    var nextId = 1;
    // id -> {node, attr, sent}; what was sent and is waiting for its answer.
    var waiting = new Map();
    // node or element -> {text: original, attrs: {name: original}, wrote}
    var originals = new Map();
    var observer = null;
    var queued = [];
    var timer = 0;

    var skipped = function (node) {
        for (var e = node.parentElement; e; e = e.parentElement) {
            if (kSkipped[e.tagName] || e.isContentEditable) {
                return true;
            }
        }
        return false;
    };
    var wanted = function (text) {
        return text && kHan.test(text) && !kLoneSurrogate.test(text) && !/[\u0001\u0002]/.test(text);
    };
    var collect = function (root, out) {
        if (root.nodeType === Node.TEXT_NODE) {
            if (wanted(root.data) && !skipped(root)) {
                out.push({node: root, attr: null, text: root.data});
            }
            return;
        }
        if (root.nodeType !== Node.ELEMENT_NODE || kSkipped[root.tagName]) {
            return;
        }
        kAttributes.forEach(function (name) {
            var value = root.getAttribute(name);
            if (wanted(value)) {
                out.push({node: root, attr: name, text: value});
            }
        });
        var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
        for (var n = walker.nextNode(); n; n = walker.nextNode()) {
            if (n.nodeType === Node.TEXT_NODE) {
                if (wanted(n.data) && !skipped(n)) {
                    out.push({node: n, attr: null, text: n.data});
                }
            } else {
                kAttributes.forEach(function (name) {
                    var value = n.getAttribute(name);
                    if (wanted(value) && !skipped(n)) {
                        out.push({node: n, attr: name, text: value});
                    }
                });
            }
        }
    };
    // A batch goes as one string: the generation, the region ("hk" for a
    // page in the Chinese of Hong Kong or Macau, else "tw"), the id of its
    // first text and its texts, whose ids follow on, apart by kText; the
    // answer comes back the same way.
    var kField = '\u0002';
    var kText = '\u0001';
    var region = function () {
        var lang = (document.documentElement && document.documentElement.lang) || '';
        return /^zh-(hk|mo)/i.test(lang) ? 'hk' : 'tw';
    };
    var send = function (items) {
        var texts = [];
        var first = nextId;
        var chars = 0;
        var flush = function () {
            if (texts.length) {
                channel.postMessage([generation, region(), first, texts.join(kText)].join(kField));
            }
            texts = [];
            first = nextId;
            chars = 0;
        };
        items.forEach(function (item) {
            waiting.set(nextId++, item);
            texts.push(item.text);
            chars += item.text.length;
            if (chars >= kBatchChars) {
                flush();
            }
        });
        flush();
    };
    var current = function (item) {
        return item.attr ? item.node.getAttribute(item.attr) : item.node.data;
    };
    var write = function (item, text) {
        var kept = originals.get(item.node);
        if (!kept) {
            kept = {text: null, attrs: {}, wrote: {}};
            originals.set(item.node, kept);
        }
        var key = item.attr || '#text';
        if (!(key in kept.wrote)) {
            if (item.attr) {
                kept.attrs[item.attr] = item.text;
            } else {
                kept.text = item.text;
            }
        }
        kept.wrote[key] = text;
        if (item.attr) {
            item.node.setAttribute(item.attr, text);
        } else {
            item.node.data = text;
        }
    };
    // Text the page adds or changes while the page is converted.
    var changed = function (records) {
        records.forEach(function (r) {
            if (r.type === 'characterData') {
                var kept = originals.get(r.target);
                if (kept && kept.wrote['#text'] === r.target.data) {
                    return;
                }
                if (kept) {
                    delete kept.wrote['#text'];
                }
                queued.push(r.target);
            } else if (r.type === 'attributes') {
                var mine = originals.get(r.target);
                if (mine && mine.wrote[r.attributeName] === r.target.getAttribute(r.attributeName)) {
                    return;
                }
                if (mine) {
                    delete mine.wrote[r.attributeName];
                }
                queued.push(r.target);
            } else {
                r.addedNodes.forEach(function (n) { queued.push(n); });
            }
        });
        if (queued.length && !timer) {
            timer = setTimeout(function () {
                timer = 0;
                var items = [];
                var roots = queued;
                queued = [];
                roots.forEach(function (n) {
                    if (n.isConnected) {
                        collect(n, items);
                    }
                });
                send(items);
            }, kSettleMs);
        }
    };

    window.__tarnelChinese = {
        start: function (g) {
            generation = g;
            var items = [];
            if (document.documentElement) {
                collect(document.documentElement, items);
            }
            send(items);
            observer = new MutationObserver(changed);
            observer.observe(document.documentElement || document, {
                childList: true, subtree: true, characterData: true,
                attributes: true, attributeFilter: kAttributes});
        },
        apply: function (g, first, joined) {
            if (g !== generation) {
                return;
            }
            joined.split(kText).forEach(function (text, i) {
                var item = waiting.get(first + i);
                waiting.delete(first + i);
                // Text the page changed meanwhile is sent again by the observer.
                if (item && current(item) === item.text && text !== item.text) {
                    write(item, text);
                }
            });
        },
        undo: function () {
            generation = -1;
            if (observer) {
                observer.disconnect();
                observer = null;
            }
            clearTimeout(timer);
            timer = 0;
            queued = [];
            waiting.clear();
            originals.forEach(function (kept, node) {
                if (kept.text !== null && node.data === kept.wrote['#text']) {
                    node.data = kept.text;
                }
                Object.keys(kept.attrs).forEach(function (name) {
                    if (node.getAttribute(name) === kept.wrote[name]) {
                        node.setAttribute(name, kept.attrs[name]);
                    }
                });
            });
            originals.clear();
        },
    };
})();
